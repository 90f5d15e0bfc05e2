// User-list settings: section "KTW UserList" of the console's INI file and the
// registration database's generated-user number.
#include "userlist/settings.h"

#include <cstdio>
#include <cstdlib>

#include "app/shared/ids.h"
#include "platform/ui/core/clipboard.h"
#include "platform/win/profile.h"
#include "platform/win/regdb.h"

namespace {
// Loads the user-list settings when the object is built and saves part of them when it is
// destroyed. The data path and the default template come from the INI file, the generated-user
// number from the registry; a missing value leaves the default. On destruction the number and the
// template are written back, the path is not.
const char kSection[] = "KTW UserList";
const char kDefaultKey[] = "<default>";
const char kNumberKey[] = "KorvaTarnwick\\options\\UserList\\lastMetaUser";

// Empty when there is no application object; the destructor then leaves the template unwritten.
LPCSTR Profile()
{
    CWinApp* app = AfxGetApp();
    return app ? LPCSTR(app->m_pszProfileName) : "";
}
} // namespace

CUserListSettings::CUserListSettings()
{
    m_ClipboardFormat = RegisterClipboardFormat("KTW3UserList");
    char path[260] = {};
    GetPrivateProfileString(kSection, "dataPath", "", path, sizeof path, Profile());
    m_DataPath = path;
    HKEY key = nullptr;
    if (RegCreateKey(HKEY_CLASSES_ROOT, kNumberKey, &key) == ERROR_SUCCESS) {
        char value[32] = {};
        LONG size = sizeof value;
        if (RegQueryValue(key, nullptr, value, &size) == ERROR_SUCCESS)
            m_GeneratedUserNumber = static_cast<WORD>(std::strtoul(value, nullptr, 10));
        RegCloseKey(key);
    }
    CString switches;
    switches.LoadString(IDS_DEFAULT_USER_SWITCHES);
    char text[255] = {};
    GetPrivateProfileString(kSection, kDefaultKey, switches, text, sizeof text, Profile());
    // The prefix is ten characters, nine of "<default>" and the "=", which the destructor cuts off
    // again with Mid(10).
    m_DefaultUserTemplate = CString(kDefaultKey) + "=" + text;
}

CUserListSettings::~CUserListSettings()
{
    HKEY key = nullptr;
    // Opens without creating, as the constructor has already asked for the key to be made.
    if (RegOpenKey(HKEY_CLASSES_ROOT, kNumberKey, &key) == ERROR_SUCCESS) {
        char value[16];
        std::snprintf(value, sizeof value, "%u", unsigned{m_GeneratedUserNumber});
        RegSetValue(key, nullptr, REG_SZ, value, static_cast<DWORD>(std::strlen(value)));
        RegCloseKey(key);
    }
    // Without the "<default>=" in front.
    if (*Profile())
        WritePrivateProfileString(kSection, kDefaultKey, m_DefaultUserTemplate.Mid(10), Profile());
}
