// The data path and preferences document, asked of the running application.
#include "app/shared/consoledata.h"

#include "platform/ui/framework/framework.h"

namespace {
const CConsoleData* Data() { return dynamic_cast<const CConsoleData*>(AfxGetApp()); }
} // namespace

CString ConsoleDataPath()
{
    const CConsoleData* data = Data();
    return data ? data->GetDataPath() : CString();
}

CPreferencesDocument* ConsolePreferences()
{
    const CConsoleData* data = Data();
    return data ? data->GetPreferencesDoc() : nullptr;
}
