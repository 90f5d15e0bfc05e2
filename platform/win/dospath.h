// Drive-letter paths and the standard file search.
//
// A DOS path such as "C:\VORNK490\VornK490.INI" maps to a host path: the drive letter to
// a folder given by a setting ($KTW_DRIVE_C for drive C:, or ktw::SetDriveFolder; drive C:
// defaults to the "drive_c" subfolder of the configuration folder, other drives have no
// default and do not exist), backslashes to slashes, and each name to the existing entry
// of that name without regard to case, since DOS names are case-blind. A path without a
// drive is taken relative to the current folder (or the host root when it starts with a
// separator), so host paths pass through unchanged.
#pragma once
#include "platform/win/windef.h"

#include <string>

namespace ktw {
std::string HostPath(const std::string& dosPath);
// The DOS form of a host path: "X:\..." under a mapped drive's folder, else the host
// path with backslashes (which HostPath maps back to the same file).
std::string DosPathFromHost(const std::string& hostPath);
void SetDriveFolder(char drive, const std::string& hostFolder); // empty removes the mapping
void ClearDriveFolders();
// The program's own folder for the file search (default: the folder of the executable).
void SetProgramFolder(const std::string& hostFolder);
std::string ProgramFolderHost();
} // namespace ktw

#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
UINT GetDriveType(int drive); // 0 = A:; 0 when the drive does not exist

#define HFILE_ERROR (-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_CREATE 0x1000
#define OF_EXIST 0x4000

#define OFS_MAXPATHNAME 128
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    char szPathName[OFS_MAXPATHNAME];
};

// Opens, creates, deletes or tests a file. A name without a folder is searched for in the
// current folder, the Windows folder, the system folder, the program's folder and the
// folders of PATH, in that order; szPathName receives the DOS form of the full path found.
// OF_EXIST answers 1 (the file is not left open) or HFILE_ERROR.
HFILE OpenFile(LPCSTR name, OFSTRUCT* ofs, UINT style);

HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attribute);
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
