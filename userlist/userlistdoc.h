// The user-list document: the dial-in users of one router or of one user-list file
// (".kzu"), shown in the user-list window.
#pragma once
#include "platform/ui/framework/framework.h"

constexpr UINT IDR_USERLIST = 3000;

class CKTWUserListDoc : public CDocument {
    DECLARE_DYNCREATE(CKTWUserListDoc)
public:
    CKTWUserListDoc() = default;
};
