// The network capability flags of the console's start-up (bindery/netstart.h: 0x1 the Message
// Library runs, 0x2 "netware.drv", 0x8 the bindery library), kept by the application for the
// whole run; the folders below it ask through this interface.
#pragma once
#include "platform/win/windef.h"

class CNetworkFlags {
public:
    virtual DWORD NetworkFlags() const = 0;

protected:
    ~CNetworkFlags() = default;
};

// The running application's flags; 0 when the application keeps none.
DWORD GetNetworkFlags();
