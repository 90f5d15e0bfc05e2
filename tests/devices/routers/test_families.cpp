// The device family table: a row gets the class its maker family registered, the router
// families register theirs, and a family nobody registered gets the base device.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>

#include "devices/core/devicefactory.h"
#include "devices/core/korvadevice.h"
#include "devices/routers/routerfamilies.h"
#include "devices/routers/tidewelldevices.h"

namespace {

// This class and the next add nothing; they exist so that typeid can tell which factory made a
// device. The inherited constructors let Make pass its four arguments through.
class FirstTestDevice : public CKorvaDevice {
public:
    using CKorvaDevice::CKorvaDevice;
};
class SecondTestDevice : public CKorvaDevice {
public:
    using CKorvaDevice::CKorvaDevice;
};

// Has the signature a family entry needs, so one template supplies the factory for any class with
// the four-argument constructor. The caller owns the result.
template <class T> CKorvaDevice* Make(CWnd* owner, LPCSTR name, const ML_ADDRESS* address, std::uint16_t medium)
{
    return new T(owner, name, address, medium);
}

// Through a reference to a polymorphic class typeid gives the class of the object itself. The
// comparison is exact, so a derived class would not pass for its base.
const std::type_info& TypeOf(const CKorvaDevice& device) { return typeid(device); }

// Asking an empty vector for its last element is undefined, so an empty log gives an empty string.
std::string LastTrace() { return ktw::TraceLog().empty() ? std::string() : ktw::TraceLog().back(); }

// The address in the text ties the trace to the very object returned, not merely to its class.
std::string Created(const char* name, const void* device)
{
    char text[96];
    std::snprintf(text, sizeof text, "Creating %s - %p\n", name, device);
    return text;
}

TEST(DeviceFamilies, ARowGetsItsFamilysClassAndAFamilyRegisteredAgainIsReplaced)
{
    ML_ADDRESS address{};
    RegisterDeviceFamily({99, "FirstTestDevice", Make<FirstTestDevice>});
    std::unique_ptr<CKorvaDevice> first(MakeFamilyDevice(99, nullptr, "ONE", &address, 2));
    EXPECT_EQ(TypeOf(*first), typeid(FirstTestDevice));
    EXPECT_EQ(first->GetKind(), 2);
    EXPECT_EQ(LastTrace(), Created("FirstTestDevice", first.get()));

    // The replacement affects only devices made from now on; the first one keeps its class and
    // stays alive beside the second.
    RegisterDeviceFamily({99, "SecondTestDevice", Make<SecondTestDevice>});
    std::unique_ptr<CKorvaDevice> second(MakeFamilyDevice(99, nullptr, "TWO", &address, 1));
    EXPECT_EQ(TypeOf(*second), typeid(SecondTestDevice));
    EXPECT_EQ(LastTrace(), Created("SecondTestDevice", second.get()));

    // No class for the family: the base device, on Ethernet whatever the row's medium.
    std::unique_ptr<CKorvaDevice> base(MakeFamilyDevice(98, nullptr, "THREE", &address, 2));
    EXPECT_EQ(TypeOf(*base), typeid(CKorvaDevice));
    // The row asks for medium 2, and the fallback ignores it.
    EXPECT_EQ(base->GetKind(), 1);
    EXPECT_EQ(LastTrace(), Created("generic CKorvaDevice", base.get()));
}

// Family 8 is asked for with medium 2 and family 16 with medium 1, and the kind of the first shows
// that the registered factory passes the row's medium on.
TEST(DeviceFamilies, TheRouterFamiliesRegisterTheSecondGenerationAndThePlusRouters)
{
    ML_ADDRESS address{};
    RegisterRouterFamilies();
    RegisterRouterFamilies(); // again, as a second start-up would
    std::unique_ptr<CKorvaDevice> second(MakeFamilyDevice(8, nullptr, "Q2", &address, 2));
    EXPECT_EQ(TypeOf(*second), typeid(CTidewell2Device));
    EXPECT_EQ(second->GetKind(), 2);
    EXPECT_EQ(LastTrace(), Created("CTidewell2Device", second.get()));
    std::unique_ptr<CKorvaDevice> plus(MakeFamilyDevice(16, nullptr, "QP", &address, 1));
    EXPECT_EQ(TypeOf(*plus), typeid(CTidewellPlusDevice));
    EXPECT_EQ(LastTrace(), Created("CTidewellPlusDevice", plus.get()));
}

} // namespace
