// Profile (INI) files with the semantics of Windows:
// - sections and keys are found without regard to case (CP1252 letters folded), and the
//   first matching section and the first matching key in it win;
// - lines beginning with ';' are comments; blanks around keys and values are dropped, and
//   a value in matching double or single quotes loses the quotes;
// - every byte of the file is kept as it is (CR LF, CP1252 text): a write replaces, adds
//   or removes only the lines it concerns, and new lines end with CR LF;
// - a file name without a folder means a file in the Windows folder (ktw::WindowsDirHost);
//   a DOS path goes through the drive mapping (platform/win/dospath.h);
// - a write goes to a temporary file in the same folder that is then renamed over the
//   old file, so a crash cannot leave a half-written file.
// WIN.INI (GetProfileString and friends) is the file "WIN.INI" of the Windows folder,
// which by default is the user's configuration folder.
#pragma once
#include "platform/win/windef.h"

#include <string>

// section NULL lists the section names, key NULL lists the keys of the section; lists are
// NUL-separated and end with an extra NUL. Returns the characters copied without the
// final NUL; a value cut to the buffer answers size - 1 (a cut list size - 2).
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file);
// The value's leading decimal number (optional sign); 0 when the value is not a number,
// the default when the key is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// key NULL deletes the section, value NULL deletes the key; section NULL only flushes.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

namespace ktw {
// The host path a profile file name stands for.
std::string ProfileHostPath(LPCSTR file);
} // namespace ktw
