// A device request through the console's request wrapper against a simulated router whose
// file service refuses the log-in, and the message the console shows for it.
#include "app/shared/mlrequest.h"
#include "app/shared/resources.h"
#include "msglib/mlapi.h"
#include "msglib/cfgrecord.h"
#include "msglib/ipxdrv.h"
#include "msglib/password.h"
#include "platform/ui/core/testdriver.h"
#include "tests/sim/simproc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The simulator has to run before the driver starts, because its port reaches the driver through
// the environment. The router's address then goes into the request, and the refused log-in comes
// back as a result code that the reporting call turns into text.
TEST(DeviceRequest, RefusedLoginIsAnsweredAndReported)
{
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    ktw::ClearTestClock(); // the exchange runs in real time against the router
    ASSERT_TRUE(LoadConsoleResources());
    ktw::sim::SimOptions o;
    o.routers = {R"({"name": "R1", "type": "K490-002", "sap_interval": 0, "users": {"root": "secret"}})"};
    ktw::sim::SimProcess sim(o);
    ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim.SegmentPort()).c_str(), 1);
    ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
    ASSERT_EQ(MLInit(4), 0u);
    const auto& r1 = sim.StartRouters()[0];
    // The simulator chooses the socket, network and node, so the address is built from what it
    // reports.
    ML_ADDRESS address{4, {}, {}, r1.socket, nullptr, 0, r1.serverType};
    std::memcpy(address.network, r1.network.data(), 4);
    std::memcpy(address.node, r1.node.data(), 6);
    ML_CREDENTIALS credentials{};
    ASSERT_EQ(MLBuildCredentials(&credentials, "root", "secret"), 0u);
    // The fault is set before the request, so the credentials are well formed and the refusal
    // comes from the router.
    sim.Fault("R1", R"({"kind": "refuse_login", "service": "sftp"})");
    auto record = std::make_unique<CFG_RECORD>();
    // The record travels as an integer, so it must stay alive until the request returns.
    u32 result = PerformDeviceRequest(ML_REQ_GET, ATOM_CONFIG, &address, &credentials,
                                      reinterpret_cast<std::uintptr_t>(record.get()), 0, 0);
    EXPECT_EQ(result, 0x8029u);
    const std::string text = "K490 Management Facility was unable to communicate with R1.\n\n"
                             "An attempt to log in to the device failed.";
    driver.ExpectBox(text, IDOK);
    ReportMessageLibraryError(CString("R1"), result);
    // The library is closed before the driver it was started on, the reverse of the start.
    MLShutdown();
    IpxDriverShutdown();
    ::unsetenv("KTW_IPX_SEGMENT_PORT");
}

} // namespace
