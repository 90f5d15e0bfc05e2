/*
 * Fills the About dialog from a table of version strings. The box reads that table through a
 * static pointer, which may be changed before the dialog opens. On initialization it builds a key
 * prefix from the language and code page, then copies each matching value into its control.
 */
#include "app/aboutbox.h"

#include <cstdio>

#include "app/shared/ids.h"

const VersionResource& ConsoleVersion()
{
    static const VersionResource version{0x0409,
                                         0x04E4,
                                         {{"\\StringFileInfo\\040904E4\\FileDescription", "K490 Management Facility"},
                                          {"\\StringFileInfo\\040904E4\\FileVersion", "1.00"},
                                          {"\\StringFileInfo\\040904E4\\LegalCopyright", "Copyright \xA9 Korva 1995"}}};
    return version;
}

// The table is built on the first call, so this pointer is valid whatever the order of static
// initialization.
const VersionResource* CAboutBox::Version = &ConsoleVersion();

BOOL CAboutBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!Version || Version->strings.empty())
        return TRUE;
    char prefix[40];
    // 0x0409 and 0x04E4 give "\StringFileInfo\040904E4\", 25 characters.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%.4X%.4X\\", Version->language, Version->codePage);
    static const struct {
        int control;
        const char* name;
    } kFields[] = {{IDC_ABOUT_DESCRIPTION, "FileDescription"},
                   {IDC_ABOUT_VERSION, "FileVersion"},
                   {IDC_ABOUT_COPYRIGHT, "LegalCopyright"}};
    for (const auto& f : kFields) {
        std::string path = std::string(prefix) + f.name;
        // A name without a matching key leaves its control's text unchanged.
        for (const auto& [key, value] : Version->strings)
            if (key == path)
                SetDlgItemText(f.control, value.c_str());
    }
    return TRUE;
}
