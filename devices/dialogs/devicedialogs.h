// The device dialogs the device list runs: Set Administrator Password and Set Date & Time.
#pragma once
#include <cstdint>

#include "platform/ui/framework/framework.h"

class CKorvaDevice;

class CSetAdminPasswordDialog : public CDialog {
public:
    CSetAdminPasswordDialog(CWnd* parent, CKorvaDevice* device, int tries, BOOL keepCase);
    INT_PTR DoModal() override;
    CKorvaDevice* Device() const { return device_; }

protected:
    CKorvaDevice* device_;
    int tries_;
    BOOL keepCase_;
};

class CSetTimeDialog : public CDialog {
public:
    CSetTimeDialog(CWnd* parent, CKorvaDevice* device, BOOL several);
    INT_PTR DoModal() override;
    // The time chosen (seconds since 1970 in device time) and the GMT offset in seconds.
    std::int32_t GetDeviceTime() const { return deviceTime_; }
    std::int32_t GetGmtOffset() const { return gmtOffset_; }
    CKorvaDevice* Device() const { return device_; }

protected:
    CKorvaDevice* device_;
    BOOL several_;
    std::int32_t deviceTime_ = 0;
    std::int32_t gmtOffset_ = 0;
};
