// Device-operation tests against the router simulator: the simulator as a child process, our
// IPX driver and Message Library on loopback, requests through MLRequest, and what the router
// received as its record shows it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "msglib/net/ipxdrv.h"
#include "msglib/core/mlentry.h"
#include "msglib/mlconstants.h"
#include "msglib/core/mlmem.h"
#include "msglib/core/mltask.h"
#include "platform/ipx/ipx.h"
#include "platform/win/ticks.h"
#include "ops_fixture.h"
#include "tests/sim/simproc.h"

namespace opsrig {

using opstest::E;
using opstest::StepClock;

inline std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, sep)) {
        out.push_back(part);
    }
    return out;
}

// Names expanded from a pattern "prefix.{a,b-c}.suffix" with one brace group.
inline std::vector<std::string> Expand(const std::string& pattern)
{
    auto open = pattern.find('{');
    if (open == std::string::npos) {
        return {pattern};
    }
    auto close = pattern.find('}', open);
    std::string head = pattern.substr(0, open), tail = pattern.substr(close + 1);
    std::vector<std::string> out;
    for (const std::string& part : Split(pattern.substr(open + 1, close - open - 1), ',')) {
        auto dash = part.find('-');
        int lo = std::stoi(part), hi = dash == std::string::npos ? lo : std::stoi(part.substr(dash + 1));
        for (int v = lo; v <= hi; ++v) {
            out.push_back(head + std::to_string(v) + tail);
        }
    }
    return out;
}

// Names of several patterns in order.
inline std::vector<std::string> Names(std::initializer_list<std::string> patterns)
{
    std::vector<std::string> out;
    for (const std::string& p : patterns) {
        for (std::string& n : Expand(p)) {
            out.push_back(std::move(n));
        }
    }
    return out;
}

// One SNMP request the router received: its PDU, id and names.
struct Seen {
    std::string pdu;
    long id = 0;
    std::vector<std::string> oids;
    std::vector<std::string> vals;
};

// One simulator per test suite (started by the suite's SetUpTestSuite with Start), our driver
// and library per test.
class SimRig : public ::testing::Test {
protected:
    static void Start(std::vector<std::string> routers)
    {
        ktw::sim::SimOptions o;
        o.routers = std::move(routers);
        sim = new ktw::sim::SimProcess(o);
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(sim, nullptr);
        ktw::SetTestClock(100000);
        ktw::ipx::SetRelinquishHook(StepClock);
        ktw::ipx::Settings s;
        s.network = 0x00000001;
        s.segmentPort = static_cast<WORD>(sim->SegmentPort());
        ktw::ipx::SetStationSettings(&s);
        ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        ktw::ipx::SetStationSettings(nullptr);
        ASSERT_EQ(MLInit(ML_PROTOCOL_IPX), 0u);
        addresses.clear();
        names.clear();
        for (const auto& r : sim->StartRouters()) {
            ML_ADDRESS a{4, {}, {}, r.socket, nullptr, 0, r.serverType};
            std::memcpy(a.network, r.network.data(), 4);
            std::memcpy(a.node, r.node.data(), 6);
            addresses.push_back(a);
            names.push_back(r.name);
            sim->ClearFaults(r.name);
            sim->ClearRecord(r.name);
        }
        live = MLLiveBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(g_mlTasks.count, 1u) << "a task was left in the list";
        EXPECT_EQ(MLLiveBlocks(), live);
        MLShutdown();
        IpxDriverShutdown();
        ktw::ipx::SetRelinquishHook(nullptr);
        ktw::ClearTestClock();
    }

    // A request of type `type` for the atom to router i with the common settings.
    ML_REQUEST Request(u8 type, u8 atom, void* result, std::size_t i = 0)
    {
        ML_REQUEST r{};
        r.requestType = type;
        r.atom = atom;
        r.community = "public";
        r.resultBuffer = result;
        r.address = &addresses[i];
        r.retries = 3;
        return r;
    }

    // SNMP requests router i received since the last call.
    std::vector<Seen> Received(std::size_t i = 0)
    {
        std::vector<Seen> out;
        for (const auto& e : sim->Record(names[i], "snmp")) {
            if (e.direction != "rx" || !e.has("pdu")) {
                continue;
            }
            Seen s{e.field("pdu"), e.requestId(), {}, {}};
            if (e.field("oids") != "-") {
                s.oids = Split(e.field("oids"), ',');
            }
            if (e.has("vals") && e.field("vals") != "-") {
                s.vals = Split(e.field("vals"), ',');
            }
            out.push_back(std::move(s));
        }
        sim->ClearRecord(names[i]);
        return out;
    }

    static inline ktw::sim::SimProcess* sim = nullptr;
    std::vector<ML_ADDRESS> addresses;
    std::vector<std::string> names;
    long live = 0;
};

} // namespace opsrig
