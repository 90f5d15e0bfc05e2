// The device classes by maker family: the device list makes the device object of a row
// through this table, which the router families fill (devices/routers), so the device list
// never names a family's class. A family the table does not hold gets the base device.
#pragma once
#include <cstdint>

#include "platform/ui/framework/framework.h"

struct ML_ADDRESS;

class CKorvaDevice;

struct DeviceFamily {
    std::uint16_t makerFamily;
    const char* className; // as the creation trace names it
    // Makes the device of a row: its owner, name, address and medium (1 Ethernet, 2 Token-Ring).
    CKorvaDevice* (*make)(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t medium);
};

// Adds a family, or replaces the one of the same maker family.
void RegisterDeviceFamily(const DeviceFamily& family);
// The device object of a row of this maker family, traced as "Creating <class> - <pointer>".
CKorvaDevice* MakeFamilyDevice(std::uint16_t makerFamily, CWnd* owner, LPCSTR name, const ML_ADDRESS* address,
                               std::uint16_t medium);
