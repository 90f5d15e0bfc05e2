// Resource text of the device objects and device documents.
#include "devices/core/resources.h"

// One raw text holds the administrator password dialog and the strings of the device layer, and
// the function below gives it to the resource reader in a single call. Being a raw literal, it
// keeps each \n as a backslash and a letter, so the reader of the text has to turn it into a line
// break. In the template strings these breaks separate fields by position: the leading one leaves
// the window title empty, and 2030 stops after three fields, without file filter or extension.
const char kDeviceCoreResources[] = R"RES(
# Enter Administrator Password: its caption is the device's name and string 61297.
dialog 122 40 40 185 55 style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "Administrator Password:" 8 10 84 8 style SS_LEFT
  control 152 EDIT "" 94 8 84 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_PASSWORD
  control 1 BUTTON "OK" 36 32 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 100 32 50 14 style BS_PUSHBUTTON|WS_TABSTOP
end
string 61297 "-  Enter Administrator Password"
# The PLUS routers' configuration templates and the Get Info template.
string 12 "\nK490-012 Configuration\nK490-012 Configuration\nK490-012 Configuration (*.cn2)\n.cn2\nK490-012ConfigID\nK490-012 Config File Type"
string 13 "\nK490-011 Configuration\nK490-011 Configuration\nK490-011 Configuration (*.cn1)\n.cn1\nK490-011ConfigID\nK490-011 Config File Type"
string 2030 "\nGet Info\nGet Info"
# The configuration documents' commands and questions.
string 142 "Save a Copy &As..."
string 5022 "The configuration was not sent to the device.\n Fix the reported error and then re-send."
string 5023 "Do you really want to discard the changes made in the configuration window?"
string 5025 "The configuration was sent to the device, %1. The device must be restarted in order for the new configuration to take effect.\n\n"
string 5032 "The configuration has been changed.  Send changes to the device %1?"
string 5097 "Set Configuration cancelled by user."
string 5128 "Select the %1 Device to Receive Configuration"
)RES";

// Module and error pointer are passed on as they come, null included, and the reader's result is
// returned unchanged.
bool LoadDeviceCoreResources(HINSTANCE inst, std::string* error)
{
    return ktw::LoadResourceText(inst, kDeviceCoreResources, error);
}
