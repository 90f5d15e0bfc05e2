// Resource text of the shared windows, loaded into the console's module at start.
#include "controls/resources.h"

// Defines, as one text, the dialogs, icon and strings that the shared windows look up by number,
// and hands it to the resource loader. The numbers must agree with the constants in the C++ code:
// the page bar finds its combo as 124, the selection dialogs their lists as 2680 and 4008, the
// status dialog its text and meter as 143 and 142. Styles matter as well. The page combo has no
// CBS_SORT because a row number is also a page number, list 4008 needs LBS_EXTENDEDSEL for several
// choices, and WS_VISIBLE on dialog 118 shows it without a ShowWindow call.
const char kSharedWindowResources[] = R"RES(
# The default page control bar and the preferences frame's bar.
dialog 111 0 0 300 20 style WS_CHILD
  control 124 COMBOBOX "" 4 3 150 100 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
end
icon 176
dialog 186 0 0 300 20 style WS_CHILD
  control 124 COMBOBOX "" 4 3 150 100 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control -1 STATIC "176" 270 2 18 16 style SS_ICON
end

dialog 2071 40 30 160 120 caption "Selection List" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control 2679 STATIC "Select an item:" 6 5 148 8 style SS_LEFT
  control 2680 LISTBOX "" 6 16 148 78 style LBS_NOTIFY|WS_VSCROLL|WS_BORDER|WS_TABSTOP
  control 1 BUTTON "OK" 30 100 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 90 100 40 14 style BS_PUSHBUTTON|WS_TABSTOP
end
dialog 4006 40 30 160 120 caption "Multi-selection List" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control 4007 STATIC "Select an item:" 6 5 148 8 style SS_LEFT
  control 4008 LISTBOX "" 6 16 148 78 style LBS_SORT|LBS_EXTENDEDSEL|LBS_NOTIFY|WS_VSCROLL|WS_BORDER|WS_TABSTOP
  control 1 BUTTON "OK" 30 100 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 90 100 40 14 style BS_PUSHBUTTON|WS_TABSTOP
end
dialog 118 60 40 180 76 caption "Status" style WS_POPUP|WS_CAPTION|DS_MODALFRAME|WS_VISIBLE
  control 143 STATIC "" 6 6 168 24 style SS_CENTER
  control 142 CPMeter "" 6 34 168 12 style WS_BORDER
  control 2 BUTTON "Cancel" 70 54 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end

dialog 4002 40 30 180 150 caption "IP Address Error" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control 4000 STATIC "000.000.000.000" 6 6 168 8 style SS_CENTER
  control -1 STATIC "is a reserved IP address." 6 16 168 8 style SS_CENTER
  control -1 STATIC "Please select a different address." 6 26 168 8 style SS_CENTER
  control -1 STATIC "The following IP addresses are reserved:" 6 40 168 8 style SS_CENTER
  control -1 STATIC "0.x.x.x\n127.x.x.x\n128.0.x.x\n191.255.x.x\n192.0.0.x\n223.255.255.x\n(> 234).x.x.x" 6 50 168 58 style SS_CENTER
  control -1 STATIC "where x is a number from 0 to 255" 6 110 168 8 style SS_CENTER
  control 1 BUTTON "Retry" 40 128 40 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 100 128 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end

dialog 185 0 0 220 130 style WS_CHILD
  control 194 LISTBOX "" 6 6 150 90 style LBS_SORT|LBS_NOTIFY|WS_VSCROLL|WS_BORDER|WS_TABSTOP
  control 196 BUTTON "Remove" 164 6 50 14 style BS_PUSHBUTTON|WS_TABSTOP
  control -1 STATIC "New device type:" 6 102 60 8 style SS_LEFT
  control 195 COMBOBOX "" 68 100 88 60 style CBS_DROPDOWN|CBS_SORT|CBS_AUTOHSCROLL|WS_VSCROLL|WS_TABSTOP
  control 197 BUTTON "Add" 164 100 50 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 1 BUTTON "OK" 164 40 50 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 164 58 50 14 style BS_PUSHBUTTON|WS_TABSTOP
end

string 165 "%1 cannot be opened: this version of K490 Management Facility does not read %2 files."
string 166 "%1 cannot be saved: this version of K490 Management Facility does not write %2 files."
string 176 "Preferences\nPreferences\nPreferences"
string 177 "Device Filter Types"
string 178 "An invalid device filtering type (%1) was found when reading the Preferences file, %2.  The entry will be ignored."
string 4000 "%1 is not a proper IP address."
string 4003 "%1 is not a legitimate mask.\nPress F1 for more help."
string 4004 "The %1 \"%2\" already exists."
string 4005 "The %1 \"%2\" already exists."
string 4006 "entry"
string 4007 "entries"
string 4008 "Are you sure you want to remove the selected %1?"
string 4009 "That %1 already exists."
string 61289 "Device filtering device types"
)RES";

// Passes the whole text to the loader and answers its result unchanged. It has to run before a
// window that uses these numbers is created, since a page bar or dialog cannot be made without its
// template. In the raw string the compiler leaves backslashes alone: the \n in string 4003 or in
// the address list of dialog 4002 reaches the loader as two characters, a backslash and an n. The
// line starting with # is likewise part of the text, not of the C++ code.
bool LoadSharedWindowResources(HINSTANCE inst, std::string* error)
{
    return ktw::LoadResourceText(inst, kSharedWindowResources, error);
}
