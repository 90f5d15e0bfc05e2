// The device list as the device documents reach it (devices/core/devicelistlink.h): the
// current device list view's Select Devices dialog, row addresses and device factory.
#pragma once
#include "devices/core/devicelistlink.h"

class CKTWDeviceListView;

class CKTWDeviceListLink : public CDeviceListLink {
public:
    BOOL IsOpen() override;
    std::vector<DeviceElement*> SelectDevices(std::uint32_t familyMask, std::uint16_t statusMask, LPCSTR caption,
                                              CWnd* parent, BOOL multiple) override;
    BOOL BuildElementAddress(DeviceElement* element, ML_ADDRESS* address, IPX_ROUTE* route) override;
    CKorvaDevice* GetElementDevice(DeviceElement* element) override;
    CKorvaDevice* CreateDeviceObject(DeviceElement* element) override;

    // The link the application registers.
    static CKTWDeviceListLink& Instance();

private:
    // The current view, or NULL.
    static CKTWDeviceListView* View();
    // Whether the element is still a row of the view's device table.
    static BOOL IsLive(CKTWDeviceListView* view, DeviceElement* element);
};
