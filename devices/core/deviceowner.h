// What a device object asks of the window that made it (the device list view): the device's
// current address, rebuilt from its row, and the deletion of the device once its last
// document has closed, which the device asks for by posting WM_DELETEDEVICE.
#pragma once
#include "platform/ui/framework/framework.h"

struct IPX_ROUTE;
struct ML_ADDRESS;

// Posted to the owner by a device object whose last document closed (wParam: force, lParam:
// the device).
constexpr UINT WM_DELETEDEVICE = WM_USER + 200;

class CDeviceOwner {
public:
    // Rebuilds a device's address from the row of that name and the address's server type;
    // without such a row the address is left as it is.
    virtual void RefreshDeviceAddress(LPCSTR name, ML_ADDRESS* address, IPX_ROUTE* route) = 0;

protected:
    ~CDeviceOwner() = default;
};
