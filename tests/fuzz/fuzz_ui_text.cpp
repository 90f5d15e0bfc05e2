// Feeds arbitrary bytes to the text formats of the window system's services; the first
// byte chooses the format: a profile file (sections and keys are read, and a written value
// must read back), resource text, or the registration database file (a written value must
// read back).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/ui/core/resources.h"
#include "platform/win/profile.h"
#include "platform/win/regdb.h"
#include "platform/win/system.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        // In memory where there is a tmpfs: the profile writes flush to disk.
        char shm[] = "/dev/shm/ktw-fuzz-XXXXXX";
        char tmp[] = "/tmp/ktw-fuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        std::string f = made ? made : mkdtemp(tmp);
        setenv("KTW_CONFIG_DIR", f.c_str(), 1);
        unsetenv("KTW_WINDOWS_DIR");
        return f;
    }();
    return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

namespace {

void Profile(const uint8_t* data, size_t size)
{
    const std::string ini = Folder() + "/fuzz.ini";
    WriteFile(ini, data, size);
    char sections[4096];
    DWORD n = GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, ini.c_str());
    int budget = 4; // values read per input: each read parses the whole file again
    for (const char* s = sections; s < sections + n && *s && budget > 0; s += std::strlen(s) + 1) {
        char keys[4096];
        DWORD k = GetPrivateProfileString(s, nullptr, "", keys, sizeof keys, ini.c_str());
        for (const char* key = keys; key < keys + k && *key && budget-- > 0; key += std::strlen(key) + 1) {
            char value[256];
            GetPrivateProfileString(s, key, "", value, sizeof value, ini.c_str());
            GetPrivateProfileInt(s, key, 0, ini.c_str());
        }
    }
    if (WritePrivateProfileString("Fuzz Section", "fuzz key", "fuzz value", ini.c_str())) {
        char back[32];
        GetPrivateProfileString("fuzz section", "FUZZ KEY", "", back, sizeof back, ini.c_str());
        if (std::strcmp(back, "fuzz value") != 0) {
            std::abort();
        }
    }
    WritePrivateProfileString("Fuzz Section", nullptr, nullptr, ini.c_str());
}

void Resources(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    static HINSTANCE module = ktw::CreateModule("fuzz");
    std::string error;
    ktw::LoadResourceText(module, text, &error);
}

void Registration(const uint8_t* data, size_t size)
{
    WriteFile(Folder() + "/registration.db", data, size);
    char value[64];
    LONG cb = sizeof value;
    RegQueryValue(HKEY_CLASSES_ROOT, "Vexil", value, &cb);
    char name[64];
    for (DWORD i = 0; i < 4 && RegEnumKey(HKEY_CLASSES_ROOT, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        cb = sizeof value;
        RegQueryValue(HKEY_CLASSES_ROOT, name, value, &cb);
    }
    if (RegSetValue(HKEY_CLASSES_ROOT, "Fuzz\\Key", REG_SZ, "v\t%", 0) == ERROR_SUCCESS) {
        cb = sizeof value;
        if (RegQueryValue(HKEY_CLASSES_ROOT, "fuzz\\key", value, &cb) != ERROR_SUCCESS || std::strcmp(value, "v\t%") != 0) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    switch (data[0] % 3) {
    case 0: Profile(data + 1, size - 1); break;
    case 1: Resources(data + 1, size - 1); break;
    default: Registration(data + 1, size - 1); break;
    }
    return 0;
}
