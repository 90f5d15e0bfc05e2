// What the device documents ask of the device list when they send to devices the user
// chooses: whether the list is open, the Select Devices dialog over its rows, a chosen row's
// address rebuilt, and the row's device object or a new one from the list's factory. The
// device list implements it (devicelist/) and the application registers it at start-up.
// A chosen row stays an opaque DeviceElement here.
#pragma once
#include <cstdint>
#include <vector>

#include "msglib/mltypes.h"
#include "platform/ui/framework/framework.h"

class CKorvaDevice;
struct DeviceElement;

class CDeviceListLink {
public:
    // TRUE while the device list's document and view exist.
    virtual BOOL IsOpen() = 0;
    // Runs Select Devices with the shown rows whose type bits meet familyMask and whose status
    // meets statusMask; the chosen rows in row order, none after Cancel.
    virtual std::vector<DeviceElement*> SelectDevices(std::uint32_t familyMask, std::uint16_t statusMask,
                                                      LPCSTR caption, CWnd* parent, BOOL multiple) = 0;
    // Rebuilds a chosen row's address (its route looked up again); FALSE when the row is gone.
    virtual BOOL BuildElementAddress(DeviceElement* element, ML_ADDRESS* address, IPX_ROUTE* route) = 0;
    // The row's device object, or NULL (also for a row that is gone).
    virtual CKorvaDevice* GetElementDevice(DeviceElement* element) = 0;
    // A new device object for the row from the device list's factory, owned by the caller.
    virtual CKorvaDevice* CreateDeviceObject(DeviceElement* element) = 0;

    // The registered link, or NULL.
    static CDeviceListLink* Get();
    static void Register(CDeviceListLink* link);

protected:
    ~CDeviceListLink() = default;
};
