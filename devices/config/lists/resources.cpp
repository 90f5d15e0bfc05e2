// Resource text of the filter lists and the community list, loaded into the console's
// module at start.
#include "devices/config/lists/resources.h"

// Describes the filter and community dialogs, and the texts of the filters, communities and modem
// databases, as one block of resource text that LoadConfigListResources passes to the loader. The
// code finds each dialog, control and string by its number, so a number changed here must change
// there too. %1 marks the place for a name or count. Control order matters: it sets the tab order,
// and in dialog 2072 WS_GROUP on "All types", "All names" and "Add" splits the radio buttons into
// a type pair and a name pair; otherwise choosing a name option would clear the type option.
const char kConfigListResources[] = R"RES(
# The zone filter dialog; its caption names the port or user when it opens.
dialog 2062 40 30 216 152 caption "Dialog" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "For this filter:" 8 8 60 8 style SS_LEFT
  control 2673 COMBOBOX "" 8 19 200 60 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 2674 LISTBOX "" 8 38 140 72 style LBS_NOTIFY|WS_VSCROLL|WS_BORDER|WS_TABSTOP
  control 2613 BUTTON "Remove" 156 38 52 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 2649 BUTTON "Zone List..." 156 56 52 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 2785 STATIC "Zone:" 8 116 24 8 style SS_LEFT
  control 2675 EDIT "" 34 114 114 12 style ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP
  control 2615 BUTTON "Add" 156 113 52 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 1 BUTTON "OK" 52 132 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 114 132 50 14 style BS_PUSHBUTTON|WS_TABSTOP
end

# One SNMP community.
dialog 2069 40 30 190 70 caption "SNMP Community" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "Name:" 8 10 30 8 style SS_LEFT
  control 2786 EDIT "" 42 8 140 12 style ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP
  control -1 STATIC "Access:" 8 28 30 8 style SS_LEFT
  control 2787 COMBOBOX "" 42 26 90 60 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 2 BUTTON "Cancel" 132 48 50 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 1 BUTTON "OK" 76 48 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end

# The device filter dialog; its caption names the port or user when it opens.
dialog 2072 40 30 290 214 caption "Dialog" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control 2662 EDIT "" 8 8 212 10 style ES_READONLY|ES_AUTOHSCROLL
  control 2681 LISTBOX "" 8 19 212 78 style LBS_NOTIFY|LBS_USETABSTOPS|WS_VSCROLL|WS_BORDER|WS_TABSTOP
  control 2682 BUTTON "Move Up" 228 19 54 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 2683 BUTTON "Move Down" 228 37 54 14 style BS_PUSHBUTTON|WS_TABSTOP
  control 2613 BUTTON "Remove" 228 55 54 14 style BS_PUSHBUTTON|WS_TABSTOP
  control -1 BUTTON "Filter" 8 104 274 82 style BS_GROUPBOX
  control 2684 STATIC "Filter" 16 120 22 8 style SS_LEFT
  control 2685 COMBOBOX "" 40 118 90 40 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 2686 COMBOBOX "" 136 118 80 90 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 2687 BUTTON "All types" 16 138 60 10 style BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control 2635 BUTTON "Type:" 16 154 30 10 style BS_AUTORADIOBUTTON
  control 2688 COMBOBOX "" 48 152 90 70 style CBS_DROPDOWN|CBS_SORT|CBS_AUTOHSCROLL|WS_VSCROLL|WS_TABSTOP
  control 2689 BUTTON "All names" 148 138 60 10 style BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control 2690 BUTTON "Name:" 148 154 32 10 style BS_AUTORADIOBUTTON
  control 2691 EDIT "" 182 152 92 12 style ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP
  control 2615 BUTTON "Add" 228 168 46 14 style BS_PUSHBUTTON|WS_TABSTOP|WS_GROUP
  control 1 BUTTON "OK" 84 194 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 156 194 50 14 style BS_PUSHBUTTON|WS_TABSTOP
end

# Zone names and zone filters.
string 5184 "Zones"
string 5185 "Select one or more zones:"
string 5188 "Zones Filter for %1"
string 5306 "zone"
string 5274 "All zones accessible"
string 5275 "All zones inaccessible"
string 5276 "1 zone accessible"
string 5277 "1 zone inaccessible"
string 5278 "%1 zones accessible"
string 5279 "%1 zones inaccessible"
string 5273 "Zone filters must contain at least one zone."
string 26730 "All zones will be accessible"
string 26731 "All zones will not be accessible"
string 26732 "Zones in the list will be accessible"
string 26733 "Zones in the list will not be accessible"

# Device filters.
string 5189 "Device Filters for %1"
string 5190 "Show"
string 5191 "Hide"
string 5192 "Type\tName\tStatus\tPort(s)"
string 5318 "Type\tName\tStatus"
string 5266 "All Types"
string 5267 "All Names"
string 5268 "%1 filters"
string 5269 "1 filter"
string 5270 "All devices accessible"
string 5271 "All devices inaccessible"
string 5272 "Device filters must contain at least one type of filter."
string 5310 "filter"
string 5314 "shows devices"
string 5315 "hides devices"
string 5316 "shows devices on"
string 5317 "hides devices on"

# SNMP communities.
string 5281 "No Access"
string 5282 "Read only"
string 5283 "Clear statistics"
string 5284 "Configure"
string 27870 "No Access"
string 27871 "Read Only"
string 27872 "Clear Statistics"
string 27873 "Configure"

# The modem databases.
string 61251 "MODEMS.KTW"
string 61252 "MODEMS2.INI"
string 5005 "<No Modem Selected>"
string 5171 "AnswerInit"
string 5257 "InitString"
string 5174 "BPSRate"
string 5172 "FlowControl"
string 5302 "ARAv1"
string 5304 "1"
)RES";

// Has to run before code that needs these texts. Most texts are fetched when they are shown, but
// CModemDatabaseList builds its two file paths in its constructor and keeps them, so such a list
// must be created after the load. The result of the loader is returned unchanged, and the error
// pointer is passed on to it for the caller.
bool LoadConfigListResources(HINSTANCE inst, std::string* error)
{
    // The block is a raw string literal, so the compiler leaves its escapes alone: the \t in a
    // column heading arrives here as a backslash and a letter, not as a tab. The headings have to
    // match the rows of GetListText, which separates type, name, status and port with real tabs;
    // list box 2681 has LBS_USETABSTOPS so that those tabs line up as columns.
    return ktw::LoadResourceText(inst, kConfigListResources, error);
}
