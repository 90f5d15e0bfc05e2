// Libraries loaded at run time: LoadLibrary finds the named file with the standard file
// search (as OpenFile does) and loads it as a host shared object; GetProcAddress binds an
// entry point by name. A handle below 32 is an error code: 2 when the file is not found, 11
// when it is no library that loads.
#pragma once
#include "platform/win/windef.h"

using FARPROC = void (*)();

// The file is found as OpenFile would find it; 2 = not found, 11 = not a loadable library.
HINSTANCE LoadLibrary(LPCSTR name);
void FreeLibrary(HINSTANCE module);
// NULL when the module has no entry point of that name.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);

// TRUE for the error codes that LoadLibrary answers in place of a handle.
inline bool IsLoadError(HINSTANCE module) { return reinterpret_cast<UINT_PTR>(module) < 32; }
