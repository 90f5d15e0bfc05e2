// The bindery editor's dialog and its resources.
#include "bindery/binderydlg.h"

#include "platform/ui/core/resources.h"

namespace {
const char kBinderyResources[] = R"RES(
string 1026 "Unable to add %s to group"
string 1027 "You are not authorized to perform this operation."
string 1028 "Unable to remove %s from group."
string 1031 "Cannot create K490 Dialin group."
string 1032 "Cannot create K490 Dialout group."
string 1033 "K490_DIALIN"
string 1034 "K490_DIALOUT"
dialog 1001 20 20 290 180 caption "NetWare 3.11 Bindery Services" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "&Server:" 6 8 40 8 style SS_LEFT
  control 1002 COMBOBOX "" 48 6 120 80 style CBS_DROPDOWNLIST|CBS_SORT|WS_VSCROLL|WS_TABSTOP
  control -1 STATIC "&Users and Groups:" 6 26 110 8 style SS_LEFT
  control 1004 LISTBOX "" 6 36 110 120 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 1005 BUTTON "Add->" 122 50 46 14 style WS_TABSTOP|WS_DISABLED
  control 1007 BUTTON "Copy->" 122 70 46 14 style WS_TABSTOP|WS_DISABLED
  control 1006 BUTTON "<-Remove" 122 90 46 14 style WS_TABSTOP|WS_DISABLED
  control -1 STATIC "&Group:" 174 26 40 8 style SS_LEFT
  control 1000 COMBOBOX "" 214 24 70 60 style CBS_DROPDOWNLIST|CBS_SORT|WS_VSCROLL|WS_TABSTOP
  control 1003 LISTBOX "" 174 44 110 112 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 2 BUTTON "Close" 120 160 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end
)RES";
} // namespace

bool LoadBinderyResources(HINSTANCE inst, std::string* error)
{
    return ktw::LoadResourceText(inst, kBinderyResources, error);
}
