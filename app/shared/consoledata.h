// The application's data path (the folder of its INI file, where the modem databases lie)
// and its preferences document, as the folders below the application reach them. The
// application object answers this interface.
#pragma once
#include "platform/ui/framework/text.h"

class CPreferencesDocument;

class CConsoleData {
public:
    // The folder with a trailing backslash, or empty when unknown.
    virtual CString GetDataPath() const = 0;
    // NULL when there is none.
    virtual CPreferencesDocument* GetPreferencesDoc() const = 0;

protected:
    ~CConsoleData() = default;
};

// The running application's; empty and NULL when the application gives none.
CString ConsoleDataPath();
CPreferencesDocument* ConsolePreferences();
