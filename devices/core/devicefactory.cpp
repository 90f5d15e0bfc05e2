// The device classes by maker family, as the router families register them.
#include "devices/core/devicefactory.h"

#include <vector>

#include "devices/core/korvadevice.h"

namespace {

std::vector<DeviceFamily>& Families()
{
    // Built on the first call, so a family that registers during static initialization finds the
    // table ready.
    static std::vector<DeviceFamily> families;
    return families;
}

} // namespace

void RegisterDeviceFamily(const DeviceFamily& family)
{
    // Keeps one row for each maker family: a second registration replaces the first, so the first
    // match in MakeFamilyDevice is also the only one.
    for (DeviceFamily& f : Families()) {
        if (f.makerFamily == family.makerFamily) {
            f = family;
            return;
        }
    }
    Families().push_back(family);
}

CKorvaDevice* MakeFamilyDevice(std::uint16_t makerFamily, CWnd* owner, LPCSTR name, const ML_ADDRESS* address,
                               std::uint16_t medium)
{
    for (const DeviceFamily& f : Families()) {
        if (f.makerFamily == makerFamily) {
            CKorvaDevice* device = f.make(owner, name, address, medium);
            TRACE("Creating %s - %p\n", f.className, static_cast<void*>(device));
            return device;
        }
    }
    // A maker family without a row gets the base class, with kind 1.
    auto* device = new CKorvaDevice(owner, name, address, 1);
    TRACE("Creating generic CKorvaDevice - %p\n", static_cast<void*>(device));
    return device;
}
