// The device object of one router, attached to its device-list element by the view's factory.
// Only the members the device list calls are here; the device windows build on it.
#pragma once
#include "platform/ui/core/window.h"

class CKorvaDevice {
public:
    CKorvaDevice() = default;
    virtual ~CKorvaDevice();
    CKorvaDevice(const CKorvaDevice&) = delete;
    CKorvaDevice& operator=(const CKorvaDevice&) = delete;

    // TRUE while a configuration, user-list or information window of this device is open.
    virtual BOOL HasOpenDocuments() const { return openDocuments_ != 0; }
    void SetOwner(HWND owner) { owner_ = owner; }
    HWND GetOwner() const { return owner_; }

    int openDocuments_ = 0;

private:
    HWND owner_ = nullptr;
};
