// The user-list window.
#include "userlist/userlistwnd.h"

IMPLEMENT_DYNCREATE(CUserListFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CKTWUserListView, CView)
