// Resource text of the second-generation configuration.
#include "devices/config/qd2/resources.h"

// Supplies the dialogs, the icon and the strings of the second-generation configuration window as
// text that is read at run time. Frame and pages find their entries by number, so a number changed
// here must change in the id constants too. Dialog 2001 repeats 2000 without controls 2107, 2111,
// 2112 and 2114, and 2005 repeats 2004 without the 802.3 and Ethernet II rows; shared controls
// keep their numbers, which lets one page class serve both templates. A change to a shared control
// therefore belongs in both dialogs. The marks %1 and %2 in the strings are places for inserted
// text.
const char kQD2ConfigResources[] = R"RES(
# The configuration frame's bar: its caption control 2090 is not part of it.
dialog 2009 0 0 280 20 style WS_CHILD
  control -1 STATIC "Configure:" 6 5 40 8 style SS_LEFT
  control 124 COMBOBOX "" 48 3 100 80 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control -1 STATIC "2091" 254 2 18 16 style SS_ICON
end
icon 2091
# General, with and without Dial-Out.
dialog 2000 0 0 280 150 style WS_CHILD
  control -1 STATIC "Device Name:" 8 10 50 8 style SS_LEFT
  control 2100 EDIT "" 60 8 150 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control -1 BUTTON "Protocols" 8 28 100 66 style BS_GROUPBOX
  control 2102 BUTTON "IP" 16 40 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2103 BUTTON "IPX" 16 53 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2104 BUTTON "NetBEUI" 16 66 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2105 BUTTON "LLC" 16 79 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control -1 BUTTON "Functions" 116 28 156 66 style BS_GROUPBOX
  control 2106 BUTTON "Dial-In" 124 40 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2109 BUTTON "Time-out:" 134 53 46 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2110 EDIT "" 182 52 22 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control 2113 STATIC "minutes" 208 54 40 8 style SS_LEFT
  control 2107 BUTTON "Dial-Out" 124 66 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2111 BUTTON "Time-out:" 134 79 46 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2112 EDIT "" 182 78 22 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control 2114 STATIC "minutes" 208 80 40 8 style SS_LEFT
  control -1 BUTTON "Logging" 8 100 264 44 style BS_GROUPBOX
  control 2115 BUTTON "Log activity at:" 16 113 96 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2117 COMBOBOX "" 116 111 80 90 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 2119 BUTTON "Send traps at:" 16 128 96 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2118 COMBOBOX "" 116 126 80 90 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
end
dialog 2001 0 0 280 150 style WS_CHILD
  control -1 STATIC "Device Name:" 8 10 50 8 style SS_LEFT
  control 2100 EDIT "" 60 8 150 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control -1 BUTTON "Protocols" 8 28 100 66 style BS_GROUPBOX
  control 2102 BUTTON "IP" 16 40 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2103 BUTTON "IPX" 16 53 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2104 BUTTON "NetBEUI" 16 66 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2105 BUTTON "LLC" 16 79 84 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control -1 BUTTON "Functions" 116 28 156 66 style BS_GROUPBOX
  control 2106 BUTTON "Dial-In" 124 40 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2109 BUTTON "Time-out:" 134 53 46 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2110 EDIT "" 182 52 22 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control 2113 STATIC "minutes" 208 54 40 8 style SS_LEFT
  control -1 BUTTON "Logging" 8 100 264 44 style BS_GROUPBOX
  control 2115 BUTTON "Log activity at:" 16 113 96 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2117 COMBOBOX "" 116 111 80 90 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 2119 BUTTON "Send traps at:" 16 128 96 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2118 COMBOBOX "" 116 126 80 90 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
end
# NetWare, Ethernet and Token Ring.
dialog 2004 0 0 280 194 style WS_CHILD
  control 2200 BUTTON "Autosense frame type" 8 6 120 10 style BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control 2201 BUTTON "Enable framing types:" 8 19 120 10 style BS_AUTORADIOBUTTON
  control -1 BUTTON "Frame Types" 8 32 264 70 style BS_GROUPBOX
  control 2203 BUTTON "802.3" 16 44 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP|WS_GROUP
  control 2206 STATIC "Network:" 80 45 36 8 style SS_LEFT
  control 2204 EDIT "" 118 43 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2205 BUTTON "Locked" 180 44 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2207 BUTTON "Ethernet II" 16 58 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2210 STATIC "Network:" 80 59 36 8 style SS_LEFT
  control 2208 EDIT "" 118 57 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2209 BUTTON "Locked" 180 58 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2211 BUTTON "SNAP" 16 72 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2214 STATIC "Network:" 80 73 36 8 style SS_LEFT
  control 2212 EDIT "" 118 71 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2213 BUTTON "Locked" 180 72 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2215 BUTTON "802.2" 16 86 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2220 STATIC "Network:" 80 87 36 8 style SS_LEFT
  control 2216 EDIT "" 118 85 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2217 BUTTON "Locked" 180 86 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control -1 BUTTON "Dial-In" 8 108 264 42 style BS_GROUPBOX
  control 2218 STATIC "Dial-In network:" 16 121 60 8 style SS_LEFT
  control 2219 EDIT "" 78 119 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2669 BUTTON "Locked" 140 120 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2223 BUTTON "Bi-directional NetBIOS over IPX" 16 135 150 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control -1 BUTTON "Security" 8 156 264 32 style BS_GROUPBOX
  control 2224 BUTTON "Bindery security" 16 170 80 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2225 STATIC "Server:" 100 171 30 8 style SS_LEFT
  control 2226 EDIT "" 132 169 132 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
end
dialog 2005 0 0 280 166 style WS_CHILD
  control 2200 BUTTON "Autosense frame type" 8 6 120 10 style BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control 2201 BUTTON "Enable framing types:" 8 19 120 10 style BS_AUTORADIOBUTTON
  control -1 BUTTON "Frame Types" 8 32 264 42 style BS_GROUPBOX
  control 2211 BUTTON "SNAP" 16 44 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP|WS_GROUP
  control 2214 STATIC "Network:" 80 45 36 8 style SS_LEFT
  control 2212 EDIT "" 118 43 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2213 BUTTON "Locked" 180 44 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2215 BUTTON "802.2" 16 58 60 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2220 STATIC "Network:" 80 59 36 8 style SS_LEFT
  control 2216 EDIT "" 118 57 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2217 BUTTON "Locked" 180 58 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control -1 BUTTON "Dial-In" 8 80 264 42 style BS_GROUPBOX
  control 2218 STATIC "Dial-In network:" 16 93 60 8 style SS_LEFT
  control 2219 EDIT "" 78 91 50 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|ES_UPPERCASE
  control 2669 BUTTON "Locked" 140 92 50 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2223 BUTTON "Bi-directional NetBIOS over IPX" 16 107 150 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control -1 BUTTON "Security" 8 128 264 32 style BS_GROUPBOX
  control 2224 BUTTON "Bindery security" 16 142 80 10 style BS_AUTOCHECKBOX|WS_TABSTOP
  control 2225 STATIC "Server:" 100 143 30 8 style SS_LEFT
  control 2226 EDIT "" 132 141 132 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
end
# The document's defaults and questions.
string 7 "Dialin"
string 5004 "K490"
string 5098 "public"
string 5099 "tundral"
string 5100 "welks"
string 5101 "gorse"
string 5126 "K490-001"
string 5127 "K490-002"
string 5146 "Port %1 must be reset before the changes to the configuration of the port will take affect.\n\n%2 is currently connected to the port;  resetting the port will disconnect the user.\n\nDo you want to reset the port now?"
# The pages' warnings and checks.
string 5081 "If you disable the IPX protocol you will no longer be able to manage the device with the K490 Management Facility."
string 5083 "If you disable all  framing types and do not use Autosense, you will no longer be able to manage the device with %1."
string 5087 "Bindery security is enabled, but a server has not been specified."
string 5145 "If NetBEUI or LLC is enabled, internal and external ring numbers are required.\n\nEnter valid ring numbers or disable NetBEUI and LLC."
)RES";

// Hands the whole text to the loader and returns its verdict, so a caller must look at the result
// before opening a configuration window. It has to run before the frame, a page or one of the
// warnings is created, because these ask for their dialogs and strings by number. The instance
// given should be the one in which those lookups are made.
bool LoadQD2ConfigResources(HINSTANCE inst, std::string* error)
{
    // The text goes over in one piece, so a dialog or string added to it needs no change here. The
    // error pointer is passed on as received, without a test for null.
    return ktw::LoadResourceText(inst, kQD2ConfigResources, error);
}
