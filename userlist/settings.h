// The application-wide user-list settings: the clipboard format, the folder for user-list
// files, the generated-user number and the default user template; read at start-up and
// written back at exit.
#pragma once
#include "platform/ui/framework/framework.h"

class CUserListSettings : public CObject {
public:
    CUserListSettings();
    ~CUserListSettings() override;
    CUserListSettings(const CUserListSettings&) = delete;
    CUserListSettings& operator=(const CUserListSettings&) = delete;

    UINT GetClipboardFormat() const { return m_ClipboardFormat; }
    const CString& GetDataPath() const { return m_DataPath; }
    WORD GetGeneratedUserNumber() const { return m_GeneratedUserNumber; }
    void SetGeneratedUserNumber(WORD number) { m_GeneratedUserNumber = number; }
    // "<default>=" and the switches of a user line.
    const CString& GetDefaultUserTemplate() const { return m_DefaultUserTemplate; }

private:
    UINT m_ClipboardFormat = 0;
    CString m_DataPath;
    WORD m_GeneratedUserNumber = 0;
    CString m_DefaultUserTemplate;
};
