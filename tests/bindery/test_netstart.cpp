// Network start-up over the loopback IPX station: the flags follow the NetWare client's
// libraries that the file search finds, and the shut-down ends everything once.
#include "bindery/netstart.h"
#include "msglib/mlapi.h"
#include "msglib/ipxdrv.h"
#include "netwarelibs.h"

#include <gtest/gtest.h>

namespace {

using ktwtest::NetWareClient;

TEST(NetworkStart, FlagsFollowTheLibrariesFound)
{
    const struct {
        NetWareClient client;
        DWORD flags;
    } cases[] = {
        {NetWareClient::None, NETSTART_MSGLIB},
        {NetWareClient::DriverOnly, NETSTART_MSGLIB | NETSTART_NETWARE_DRV},
        {NetWareClient::Full, NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY},
        // A library without every entry point is not used; the driver stays loaded.
        {NetWareClient::PartialBindery, NETSTART_MSGLIB | NETSTART_NETWARE_DRV},
        {NetWareClient::BrokenBindery, NETSTART_MSGLIB | NETSTART_NETWARE_DRV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.client));
        ktwtest::TempConfig temp;
        ktwtest::InstallNetWareClient(temp, c.client);
        EXPECT_EQ(InitNetworkAndBindery(), c.flags);
        EXPECT_TRUE(MLIsInitialised());
        EXPECT_EQ(g_network.netwareDrv != nullptr, (c.flags & NETSTART_NETWARE_DRV) != 0);
        EXPECT_EQ(g_network.nwNetApi != nullptr, (c.flags & NETSTART_BINDERY) != 0);
        EXPECT_EQ(g_network.ReadPropertyValue != nullptr, (c.flags & NETSTART_BINDERY) != 0);
        if (c.flags & NETSTART_BINDERY) {
            // Bound by name: the library's own answers.
            char name[48] = "x";
            std::uint32_t id = 0xFFFFFFFF;
            EXPECT_EQ(g_network.ScanBinderyObject("*", 4, &id, name, nullptr, nullptr, nullptr, nullptr),
                      NW_NO_SUCH_OBJECT);
            EXPECT_STREQ(name, "");
            EXPECT_EQ(g_network.GetConnectionNumber(), 0);
        }
        ShutdownNetworkAndBindery();
        EXPECT_FALSE(MLIsInitialised());
        EXPECT_FALSE(IpxIsInitialised());
        EXPECT_EQ(g_network.netwareDrv, nullptr);
        EXPECT_EQ(g_network.nwNetApi, nullptr);
        EXPECT_EQ(g_network.ScanBinderyObject, nullptr);
    }
}

TEST(NetworkStart, ASecondShutDownDoesNothing)
{
    ktwtest::TempConfig temp;
    ktwtest::InstallNetWareClient(temp, NetWareClient::None);
    ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB);
    ShutdownNetworkAndBindery();
    // Someone else's driver, started afterwards, is left alone.
    ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
    ShutdownNetworkAndBindery();
    EXPECT_TRUE(IpxIsInitialised());
    IpxDriverShutdown();
}

} // namespace
