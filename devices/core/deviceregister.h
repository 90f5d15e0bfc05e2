// The register of live device objects: a device enters it as it is made and leaves it as it
// is deleted, and a pointer is looked up there before anything touches it. The application
// object keeps the register; the device objects and the device list reach it through this
// interface.
#pragma once
#include "platform/win/windef.h"

class CKorvaDevice;

class CDeviceRegister {
public:
    virtual void AddDevice(CKorvaDevice* device) = 0;
    // A device that is not registered only leaves a trace.
    virtual void RemoveDevice(CKorvaDevice* device) = 0;
    virtual BOOL IsDeviceRegistered(const CKorvaDevice* device) const = 0;

    // The running application's register; NULL when the application keeps none.
    static CDeviceRegister* Get();

protected:
    ~CDeviceRegister() = default;
};
