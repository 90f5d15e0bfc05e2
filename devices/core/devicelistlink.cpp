// The link to the device list, as the application registers it.
#include "devices/core/devicelistlink.h"

namespace {
CDeviceListLink* g_link = nullptr;
} // namespace

CDeviceListLink* CDeviceListLink::Get() { return g_link; }

void CDeviceListLink::Register(CDeviceListLink* link) { g_link = link; }
