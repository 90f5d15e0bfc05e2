// The user-list document: the dial-in users of one router or of one user-list file
// (".kzu"), shown in the user-list window.
#pragma once
#include "controls/nofiledoc.h"
#include "platform/ui/framework/framework.h"

// Neither reads nor writes its ".kzu" file yet (see CNoFileDocument).
class CKTWUserListDoc : public CNoFileDocument {
    DECLARE_DYNCREATE(CKTWUserListDoc)
public:
    CKTWUserListDoc() = default;
};
