// The user-list window: its MDI child frame and the view that shows the users.
#pragma once
#include "platform/ui/framework/framework.h"

class CUserListFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CUserListFrame)
public:
    CUserListFrame() = default;
};

class CKTWUserListView : public CView {
    DECLARE_DYNCREATE(CKTWUserListView)
public:
    CKTWUserListView() = default;
};
