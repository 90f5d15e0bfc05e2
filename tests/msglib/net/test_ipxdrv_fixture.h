// The IPX driver started as the console starts it, against a peer station on loopback.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msglib/net/ipxdrv.h"
#include "msglib/net/spx.h"
#include "tests/msglib/net/station_address.h"
#include "tests/platform/ipx/peer.h"

namespace ipxdrvtest {

// Milliseconds the test clock moves at each relinquish. Tests set 0 to hold the time still at a
// limit, or 100 and more to get through long waits in fewer rounds.
inline DWORD g_stepMs = 10;
inline void StepClock() { ktw::AdvanceTestClock(g_stepMs); }

class DriverTest : public ::testing::Test {
protected:
    explicit DriverTest(u16 sockets = 10, u16 spx = 5, u16 blocks = 80, std::string capture = "")
        : sockets_(sockets), spx_(spx), blocks_(blocks), capture_(std::move(capture))
    {
    }
    void SetUp() override
    {
        ktw::SetTestClock(100000);
        g_stepMs = 10;
        // Installed before the driver starts, because the driver's waits end only if the clock
        // moves while it relinquishes.
        ktw::ipx::SetRelinquishHook(StepClock);
        ktw::ipx::Settings s = ipxtest::TestSettings(capture_);
        // The settings are a local object and are in force only while the driver starts; they are
        // withdrawn before the peer station is made.
        ktw::ipx::SetStationSettings(&s);
        ASSERT_EQ(IpxDriverInit(4, 3, 0, sockets_, spx_, blocks_), 0u);
        ktw::ipx::SetStationSettings(nullptr);
        peer = std::make_unique<ipxtest::Station>();
    }
    // Doubles as a leak check for each test: the pools must be full and the interface idle before
    // the shutdown, which would otherwise hide what a test left behind.
    void TearDown() override
    {
        ktw::ipx::ClearFaults();
        IPX_DRIVER_COUNTS c = IpxDriverCounts();
        EXPECT_EQ(c.freeBlocks, blocks_);
        EXPECT_EQ(c.freeNodes, blocks_);
        EXPECT_EQ(c.pendingNodes, 0);
        EXPECT_EQ(c.usedSocketSlots, 0);
        EXPECT_EQ(c.usedSpxSlots, 0);
        ktw::ipx::Counts ic = ktw::ipx::GetCounts(g_ipx.taskId);
        EXPECT_EQ(ic.postedEcbs, 0u);
        EXPECT_EQ(ic.openSockets, 0u);
        EXPECT_EQ(ic.connections, 0u);
        EXPECT_EQ(IpxDriverShutdown(), 0u);
        // The peer is a station too, so it has to go before the total can be 0.
        peer.reset();
        ktw::ipx::Counts all = ktw::ipx::GetCounts();
        EXPECT_EQ(all.stations, 0u);
        EXPECT_EQ(all.postedEcbs, 0u);
        ktw::ipx::SetRelinquishHook(nullptr);
        ktw::ClearTestClock();
    }
    ML_ADDRESS Peer(u16 socket) const { return ipxtest::StationAddress(*peer, socket); }

    std::unique_ptr<ipxtest::Station> peer;
    u16 sockets_, spx_, blocks_;
    std::string capture_;
};

} // namespace ipxdrvtest
