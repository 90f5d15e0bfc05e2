// What the configuration pages of the second generation ask of their device (the page
// template with or without Dial-Out, the NetBEUI and LLC announcements), answered by the
// router classes above them (devices/routers).
#pragma once
#include "platform/win/windef.h"

class CRouterFeatures {
public:
    // The device's software dials out.
    virtual BOOL SupportsDialOut() = 0;
    // The device advertises one of the standard server types of its generation.
    virtual BOOL HasStandardServerType() = 0;

protected:
    ~CRouterFeatures() = default;
};
