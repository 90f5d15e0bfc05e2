// The installer's dialogs and icons, in the window system's resource text.
#include "setup/setup.h"

// Holds the dialog templates that SetupMain loads before any window is made, and that CreateDialog
// and DialogBox then look up by name. The main dialog names the window class of SETUPPROC, so its
// messages go there and both classes must be registered first. The destination and copy dialogs
// name no class and get their procedure from the DialogBox call.
const char* const kSetupResources = R"(
icon 102
icon 201

dialog VornSetupDlg 40 40 220 96 caption "Vorn K490 Management Facility Setup" style WS_POPUP|WS_CAPTION|WS_SYSMENU|WS_MINIMIZEBOX class "Korva:KTWSetup" font 8 "Helv"
  control -1 STATIC "#102" 8 8 16 16 style SS_ICON
  control -1 STATIC "This program installs and configures the " 36 8 176 8
  control -1 STATIC "Vorn K490 Management Facility software." 36 18 176 8
  control -1 STATIC "Select OK to install Management Facility." 36 36 176 8
  control -1 STATIC "Select Cancel to exit Setup." 36 46 176 8
  control 1 BUTTON "OK" 52 72 48 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 120 72 48 14 style BS_PUSHBUTTON|WS_TABSTOP
end

dialog VornDestDirDlg 40 40 220 90 caption "Setup Directory" style WS_POPUP|WS_CAPTION|DS_MODALFRAME font 8 "Helv"
  control -1 STATIC "#102" 8 8 16 16 style SS_ICON
  control -1 STATIC "Please specify the directory in which" 36 8 176 8
  control -1 STATIC "the Management Facility should be installed." 36 18 176 8
  control -1 STATIC "Setup will create this directory if necessary." 36 28 176 8
  control 105 EDIT "" 36 44 176 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control 1 BUTTON "OK" 52 68 48 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 120 68 48 14 style BS_PUSHBUTTON|WS_TABSTOP
end

dialog VornCopyFilesDlg 40 40 280 74 caption "Vorn K490 Management Facility Setup" style WS_POPUP|WS_CAPTION|DS_MODALFRAME font 8 "Helv"
  control 129 STATIC "" 8 8 264 8
  control 100 progress "" 8 22 264 14
  control 2 BUTTON "Cancel" 116 50 48 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end

dialog SourceDirDlg 40 40 220 110 caption "Cannot Find File" style WS_POPUP|WS_CAPTION|DS_MODALFRAME font 8 "Helv"
  control -1 STATIC "#201" 8 8 16 16 style SS_ICON
  control -1 STATIC "Cannot find a file needed for Setup." 36 8 176 8
  control -1 STATIC "If this file can be found on a different disk" 36 18 176 8
  control -1 STATIC "or in a different directory, type the new path" 36 28 176 8
  control -1 STATIC "below.  Select Cancel to exit Setup." 36 38 176 8
  control 202 STATIC "Please insert disk #? in the floppy drive." 36 52 176 8
  control 107 EDIT "" 36 66 176 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control 1 BUTTON "OK" 52 88 48 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 120 88 48 14 style BS_PUSHBUTTON|WS_TABSTOP
end
)";
