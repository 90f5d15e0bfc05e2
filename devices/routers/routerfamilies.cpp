// The router families' entries in the device list's family table: the second generation
// (maker family 8) and the PLUS routers (16).
#include "devices/routers/routerfamilies.h"

#include "devices/core/devicefactory.h"
#include "devices/routers/tidewelldevices.h"

namespace {

template <class Device>
CKorvaDevice* Make(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t medium)
{
    return new Device(owner, name, address, medium);
}

const DeviceFamily kRouterFamilies[] = {
    {8, "CTidewell2Device", Make<CTidewell2Device>},
    {16, "CTidewellPlusDevice", Make<CTidewellPlusDevice>},
};

} // namespace

void RegisterRouterFamilies()
{
    for (const DeviceFamily& f : kRouterFamilies)
        RegisterDeviceFamily(f);
}
