// Resource text of the console: its strings (the core's resource text format).
#include "app/shared/resources.h"
#include "app/shared/toolbarbitmap.h"

const char kConsoleResources[] = R"RES(
# Message Library result texts, the headers they go under, port names.
string 100 "Illegal Message Library Function Call."
string 101 "There was insufficient memory to complete the operation."
string 102 "The Message Library task list is empty."
string 103 "The Message Library task list is full."
string 104 "IP is not initialized."
string 105 "IPX is not initialized."
string 106 "AppleTalk is not initialized."
string 107 "NetBEUI is not initialized."
string 108 "The Message Library task not found."
string 109 "An invalid task ID was encountered."
string 110 "Unable to build packet."
string 111 "This operation is not valid on the selected device type."
string 112 "A protocol error occurred."
string 113 "A communications error occurred.  Check the connection to the network."
string 114 "A communications error occurred."
string 115 "An unknown SNMP error occurred."
string 116 "The device could not fit the requested information into an SNMP message.  Check that the device has the correct image version."
string 117 "The requested operation identified an unknown SNMP variable.    Check that the device has the correct image version."
string 118 "The requested operation specified an incorrect SNMP value.    Check that the device has the correct image version."
string 119 "The requested operation attempted to modify a read-only SNMP variable.  You may not have access privileges."
string 120 "A general SNMP error occurred."
string 132 "The request timed out.  Check your connection to the network."
string 133 "An end of list was encountered before expected."
string 134 "More data is available but was not retrieved."
string 135 " %1 has no users."
string 136 "It was unable to establish a stream connection with the device.  Check your connection to the network."
string 137 "An error occurred in the SFTP connection.  Check your connection to the network."
string 138 "A stream overrun error was encountered.  Check your connection to the network."
string 139 "The operation was canceled."
string 140 "An attempt to log in to the device failed."
string 144 "SNMP Authentication failure."
string 146 "Bad SNMP variable."
string 147 "An unrecognized Message Library error occurred.  The code was 0x%1."
string 150 "%1 was unable to communicate with %2.\n\n"
string 151 "%1 was unable to use file %2\n\n"
string 152 "The Message Library was not properly initialized."
string 153 "The document was too large to transfer using SFTP."
string 154 "The configuration or userlist being parsed contains invalid data."
string 155 "The Appletalk zone filters being parsed are invalid."
string 156 "A file open error occurred."
string 157 "A file read error occurred."
string 158 "A file write error occurred."
string 159 "An unknown configuration section was requested.  Check that the device has the correct image version."
string 160 "An error occurred using the BAP configuration protocol."
string 5006 "Port %d"
string 5181 "All ports"
string 5196 "Unknown Port"
string 5265 "EtherTalk"
string 2 "K490 Management Facility"
string 57344 "K490 Management Facility"
string 5 "Device List\nDevice List Window\nDevice Lists"
string 3000 "\nUser List\nUser List\nUser Lists (*.kzu)\n.kzu\nUsrLstFileType\nUSRLST File Type"
string 6 "\nK490-001 Configuration\nK490-001 Configuration\nK490-001 Configuration (*.cn1)\n.cn1\nK490_001ConfigID\nK490-001 Config File Type"
string 3 "\nK490-002 Configuration\nK490-002 Configuration\nK490-002 Configuration (*.cn2)\n.cn2\nK490_002ConfigID\nK490-002 Config File Type"
string 141 "Save &As..."
string 3022 " /di /max=60"
string 61255 "Device List"
string 143 "%s will not be able to manage devices on the network because network protocols were not loaded.\n\nChoose the Network option in the Windows Control Panel to check adapter and protocol settings.\n\nSelect OK to continue or Cancel to exit now."
string 3054 "Cannot load SPREAD20.VBX\nPlace it in a directory in your path,\nthen restart the K490 Management Facility."
string 174 "The system is unable to create any more windows.\n\nPlease close any open windows that you are no longer using."
string 175 "There are sufficient resources available to continue."
string 149 "This application only runs in Windows  ENHANCED mode."
string 61227 "Selected Device Types"
string 61229 "All Device Types"
string 61230 "K490 Device Types"
string 61232 "About K490 Management Facility..."
string 61245 "All IPX Networks"
string 61246 "Selected IPX Networks"
string 61249 "VornK490"
string 61250 "VornK490.INI"
string 61253 "Name\tType\tStatus\tNet\tNode\tSocket"
string 61254 "Network\tHops\tTime"
string 61270 "%1 may not be configured using this version of %2."
string 61272 "%1 may not be configured when it is down or in downloader mode."
string 61290 "Lookups"
string 61291 "Devices"
string 61292 "Korva"
string 61293 "Filters"
string 61294 "Active"
string 61295 "Networks"
string 61296 "Specific"
# The device list's commands and the device objects' questions.
string 148 "&Refresh Device List"
string 171 "%1 is currently connected to the device %2.  Downloading to the device will disconnect this user. \n\n"
string 172 "There are %1 users currently connected to the device %2.  Downloading to the device will disconnect these users.\n\n"
string 173 "Do you wish to continue the download now?"
string 61260 "Select File to Download to %1"
string 61274 "Select File to Download"
string 5024 "Do you really want to restart the device %1?"
string 5026 "There may be users currently connected to the selected devices.  Restarting the devices will disconnect these users.\n\nDo you really want to restart the selected devices?"
string 5027 "%1 is currently connected to the device %2.  Restarting the device will disconnect this user.\n\n"
string 5028 "There are %1 users currently connected to the device %2.  Restarting the device will disconnect these users.\n\n"
string 5029 "Do you wish to restart the device now?"
string 5030 "Do you really want to clear the configuration in device %s?"
string 5031 "Do you really want to clear the activity log in device %s?"
string 5033 "Do you really want to clear the user list in device %1?"
string 5034 "Do you really want to clear the user list in the selected devices?"
string 5129 "Do you really want to clear the configuration in the selected devices?"
string 5130 "Do you really want to clear the activity log in the selected devices?"
string 5147 "A user"
string 5319 "public"
string 5321 "root"
string 61256 "Invalid administrator password."
# The field exchange and validation messages.
string 61226 "Invalid NetWare network number.  It must be a hexadecimal number between 1 and FFFFFFFE."
string 61225 "Invalid IP Address."
string 61281 "Invalid ring number;  it must be a hex number between 1 and FFF."
string 61216 "Bad character in Netware device name.  It cannot contain any space, tilde (~), asterisk (*),  colon (:), semicolon(;), comma (,), slash(/), backslash (\\), or question mark (?) characters."
string 61271 "Bad character in port name;  it cannot contain any space characters."
string 5180 "Invalid AppleTalk zone name.  You cannot use the '*' wildcard as the only character in this field."
string 5195 "A required field cannot be left blank;  please enter a value."
string 5084 "You may change the name of one of the four default communities, but you may not remove it by leaving the name blank.  The original community name will be restored."
string 61282 "Bad character in AppleTalk  name.  It must not contain the characters asterisk (*), at sign (@), equal sign (=), or colon (:)."
string 5169 "Invalid AppleTalk network number;  it must be a decimal number between 1 and 65279."
string 61261 "Passwords not identical - Try again."
string 5285 "Invalid NetWare node number.  It must be the hexadecimal representation of a six-byte IPX node number."
bitmap 147 ""
icon 2
menu 2
  popup "&File"
    item 57600 "&New\tCtrl+N"
    item 57601 "&Open...\tCtrl+O"
    item 57602 "&Close"
    item 57603 "&Save\tCtrl+S"
    item 57604 "Save &As..."
    separator
    item 57607 "&Print..."
    item 57606 "P&rint Setup..."
    separator
    item 57616 "Recent File" grayed
    separator
    item 57665 "E&xit"
  end
  popup "&Edit"
    item 57643 "&Undo\tCtrl+Z"
    separator
    item 57635 "Cu&t\tCtrl+X"
    item 57634 "&Copy\tCtrl+C"
    item 57637 "&Paste\tCtrl+V"
    item 57632 "&Delete\tDel"
    separator
    item 32778 "Select &All"
  end
  popup "&Options"
    item 32800 "&Preferences..."
    separator
    item 32772 "&Refresh Device List"
  end
  popup "&Actions"
    item 32774 "&Get Configuration"
    item 32775 "&Set Configuration"
    item 32777 "D&iscard Configuration"
    separator
    item 32783 "Disconnect &User..."
    item 32799 "Reset &Ports..."
    separator
    item 32793 "Set Date/&Time..."
    separator
    item 32782 "&Restart"
    separator
    item 32780 "&Download..."
    item 32798 "&Clear and Download..."
    separator
    item 32797 "Clear &Activity Log"
    item 32779 "C&lear Configuration"
  end
  popup "&Security"
    item 32789 "&Get User List"
    item 32790 "&Set User List"
    separator
    item 32795 "&Clear User List"
    separator
    item 32791 "&Bindery..."
    separator
    item 32792 "Set Administrator &Password..."
  end
  popup "&Info"
    item 32786 "&Get Info..."
    separator
    item 32787 "&Routing Table..."
    separator
    item 32788 "&Activity Log..."
  end
  popup "&Window"
    item 57650 "&Cascade"
    item 57651 "&Tile"
    item 57649 "&Arrange Icons"
    separator
    item 59392 "Tool&bar"
    item 59393 "&Status Bar"
  end
  popup "&Help"
    item 57666 "&Index"
    item 57667 "&Using Help"
    separator
    item 57664 "&About K490MF..."
  end
end
menu 1
  popup "&File"
    item 57602 "&Close"
    item 57603 "&Save\tCtrl+S"
    separator
    item 57665 "E&xit"
  end
  popup "&Edit"
    item 57643 "&Undo\tCtrl+Z"
    separator
    item 57635 "Cu&t\tCtrl+X"
    item 57634 "&Copy\tCtrl+C"
    item 57637 "&Paste\tCtrl+V"
    item 57632 "&Delete\tDel"
    separator
    item 32778 "Select &All"
  end
  popup "&Options"
    item 32772 "&Refresh Device List"
  end
  popup "&Actions"
    item 32775 "&Set Configuration"
    item 32777 "D&iscard Configuration"
    separator
    item 32782 "&Restart"
    separator
    item 32797 "Clear &Activity Log"
    item 32779 "C&lear Configuration"
  end
  popup "&Security"
    item 32790 "&Set User List"
    separator
    item 32795 "&Clear User List"
  end
  popup "&Window"
    item 57650 "&Cascade"
    item 57651 "&Tile"
    item 57649 "&Arrange Icons"
    separator
    item 59393 "&Status Bar"
  end
end
accelerators 2
  key Ctrl+C 57634
  key Ctrl+Insert 57634
  key Ctrl+N 57600
  key Ctrl+O 57601
  key Ctrl+P 57607
  key Ctrl+S 57603
  key Ctrl+V 57637
  key Shift+Insert 57637
  key Ctrl+X 57635
  key Shift+Delete 57635
  key Ctrl+Z 57643
  key Alt+Backspace 57643
  key F1 57669
  key Shift+F1 57668
  key F6 57680
  key Shift+F6 57681
end
dialog 119 34 22 200 84 caption "K490 Management Facility" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control 144 STATIC "K490 Management Facility" 40 10 150 8 style SS_LEFT
  control 145 STATIC "Version" 40 22 150 8 style SS_LEFT
  control 146 STATIC "Copyright" 40 34 150 8 style SS_LEFT
  control 1 BUTTON "OK" 80 62 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end
dialog 175 0 0 160 96 caption "System-wide Resource Status" style WS_POPUP|WS_CAPTION
  control 177 CPMeter "Memory" 10 10 16 76 style WS_BORDER
  control -1 STATIC "System Resources Available" 34 10 118 8 style SS_LEFT
  control 181 STATIC "" 34 24 18 20 style SS_ICON
  control 180 STATIC "There are sufficient resources available to continue." 58 24 94 48 style SS_LEFT
  control 1 BUTTON "OK" 84 76 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end
dialog 141 20 20 206 164 caption "Select Devices" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control 162 LISTBOX "" 4 16 198 125 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|LBS_USETABSTOPS|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 2 BUTTON "Cancel" 4 145 50 14 style WS_TABSTOP
  control 1 BUTTON "OK" 152 145 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end
dialog 116 0 0 320 180 style WS_CHILD
  control 137 COMBOBOX "" 10 10 85 40 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 138 LISTBOX "" 10 25 85 60 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|LBS_NOINTEGRALHEIGHT|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 141 COMBOBOX "" 10 95 85 30 style CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control 164 LISTBOX "" 10 110 85 9 style LBS_NOTIFY|LBS_SORT|LBS_USETABSTOPS|LBS_NOINTEGRALHEIGHT
  control 139 LISTBOX "" 10 120 85 55 style LBS_NOTIFY|LBS_EXTENDEDSEL|LBS_USETABSTOPS|LBS_NOINTEGRALHEIGHT|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 163 LISTBOX "" 110 13 205 10 style LBS_NOTIFY|LBS_SORT|LBS_USETABSTOPS|LBS_NOINTEGRALHEIGHT
  control 140 LISTBOX "" 110 22 205 150 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|LBS_USETABSTOPS|LBS_NOINTEGRALHEIGHT|WS_BORDER|WS_VSCROLL|WS_HSCROLL|WS_TABSTOP
end
)RES";

// Whoever changes the text must keep to what its users expect. The table of Message Library errors
// refers to strings between 100 and 160, and its code also loads 147, 150 and 151, so renumbering
// one means changing both places. Placeholders belong to the call that fills them: %1 and %2 are
// for AfxFormatString1 and AfxFormatString2, while %s and %d are printf style, and swapping the
// styles would leave the marker standing in the message.
bool LoadConsoleResources(HINSTANCE inst, std::string* error)
{
    // Commands are tied together by number alone. 57603 is Save in menu 2, in menu 1 and on
    // Ctrl+S, so a new number has to go into all three. Strings such as 3000 are document strings
    // whose parts are told apart by position between the \n marks; an empty first part, as there,
    // must keep its \n or every later part moves up by one. On a failure the loader's error goes
    // back through the caller's pointer and the result is false.
    if (!ktw::LoadResourceText(inst, kConsoleResources, error))
        return false;
    // The toolbar bitmap is added from code, apart from the text, and for the same instance. It
    // comes after the load, so a text that fails to load returns before any bitmap is added.
    AddToolbarBitmap(inst);
    // True reports that the resource text was loaded; the bitmap step has no influence on the
    // answer.
    return true;
}
