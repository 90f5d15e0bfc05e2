// The user-list document.
#include "userlist/userlistdoc.h"

IMPLEMENT_DYNCREATE(CKTWUserListDoc, CNoFileDocument)
