// The files setup copies from the distribution disks, in order.
#include "setup/filetable.h"

// COPYFILESPROC walks the rows by position, and they are grouped by disk so that each disk is
// needed once. The row count must match kSetupFileCount: an extra row does not compile, while a
// missing one leaves a zeroed entry with a null name, which CopySetupFile would read.
const SetupFileEntry SetupFileTable[kSetupFileCount] = {
    { 0, DEST_INSTALL, "readme.wri", "Management Facility release notes", 1, 0, 0 },
    { 1, DEST_INSTALL, "k490mf.exe", "Management Facility application", 1, 1, 0 },
    { 2, DEST_INSTALL, "k490mf.hlp", "Management Facility help file", 1, 0, 0 },
    { 3, DEST_INSTALL, "modems.ini", "Supported modems database", 1, 0, 0 },
    { 4, DEST_SYSTEM, "nwipxspx.dll", "NetWare IPX/SPX library", 1, 1, 0 },
    { 5, DEST_SYSTEM, "nwnetapi.dll", "NetWare API library", 1, 1, 0 },
    { 6, DEST_SYSTEM, "nwpserv.dll", "NetWare file server library", 1, 1, 0 },
    { 7, DEST_SYSTEM, "cpalette.dll", "Control palette library", 1, 1, 0 },
    { 8, DEST_INSTALL, "*.pkg", "Vorn K490 code image package", 1, 0, 0 },
    { 9, DEST_INSTALL, "k490al.exe", "Activity logger application", 1, 0, 0 },
    { 10, DEST_INSTALL, "k490al.hlp", "Activity logger help file", 1, 0, 0 },
    { 11, DEST_SYSTEM, "spread20.vbx", "Spreadsheet control library", 2, 1, 0 },
};
