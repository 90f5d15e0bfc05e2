// The verdict on the free system resources that the console's windows ask before they start
// work that opens more windows. The application object answers it; the folders below the
// application ask through this interface.
#pragma once
#include "platform/win/windef.h"

class CResourceCheck {
public:
    // TRUE while enough resources are free (measured again first when refresh).
    virtual BOOL CheckResources(BOOL refresh) = 0;

protected:
    ~CResourceCheck() = default;
};

// The running application's verdict; FALSE when the application gives none.
BOOL CheckSystemResources(BOOL refresh);
