// The registration database: a tree of keys under HKEY_CLASSES_ROOT, each with an
// optional text value, as Windows 3.1 has it. Key names are found without regard to case.
// It lives in the file "registration.db" of the user's configuration folder: one line per
// key, "path<TAB>=value" (or the path alone for a key without a value), control
// characters and '%' written as %XX; every change rewrites the file atomically.
#pragma once
#include "platform/win/windef.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(1)))

#define ERROR_SUCCESS 0L
#define ERROR_BADDB 1L
#define ERROR_BADKEY 2L
#define ERROR_CANTOPEN 3L
#define ERROR_CANTREAD 4L
#define ERROR_CANTWRITE 5L
#define ERROR_OUTOFMEMORY 6L
#define ERROR_INVALID_PARAMETER 7L
#define ERROR_ACCESS_DENIED 8L
#define REG_SZ 1

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegDeleteKey(HKEY key, LPCSTR subKey); // with its subkeys
LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR value, DWORD cb);
// *cb: in the buffer size, out the bytes copied with the NUL.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* cb);
LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size);
