// Run-time libraries over dlopen.
#include "platform/win/module.h"

#include <dlfcn.h>

#include "platform/win/dospath.h"

HINSTANCE LoadLibrary(LPCSTR name)
{
    OFSTRUCT ofs{};
    if (!name || OpenFile(name, &ofs, OF_EXIST) == HFILE_ERROR)
        return reinterpret_cast<HINSTANCE>(UINT_PTR{2});
    // RTLD_NOW resolves symbols at load time, so a library with missing ones fails here with 11
    // rather than at a later call.
    void* handle = dlopen(ktw::HostPath(ofs.szPathName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return reinterpret_cast<HINSTANCE>(UINT_PTR{11});
    return static_cast<HINSTANCE>(handle);
}

void FreeLibrary(HINSTANCE module)
{
    // Error codes are not handles, so a failed LoadLibrary() result must not reach dlclose().
    if (!IsLoadError(module))
        dlclose(module);
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name)
{
    if (IsLoadError(module) || !name)
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, name));
}
