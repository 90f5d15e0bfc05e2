// The console's strings as its windows and device objects load them.
#include "app/shared/strings.h"

CString Str(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}
