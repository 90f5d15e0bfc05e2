// Fixture of the device operations' tests: one simulator with a router of each kind, the
// IPX layer on loopback with a test clock, and helpers that read the simulator's record.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "msglib/net/ipxdrv.h"
#include "msglib/core/mlentry.h"
#include "msglib/mlconstants.h"
#include "msglib/core/mlmem.h"
#include "msglib/ops/handlers.h"
#include "msglib/records.h"
#include "platform/ipx/ipx.h"
#include "platform/win/ticks.h"
#include "tests/sim/simproc.h"

namespace opstest {

// The test clock runs five times faster than real time while the driver waits, so a silent
// router's time-outs pass quickly while the simulator still answers in time.
inline void StepClock()
{
    static auto last = std::chrono::steady_clock::now();
    auto now = std::chrono::steady_clock::now();
    if (now - last >= std::chrono::milliseconds(2)) {
        last = now;
        ktw::AdvanceTestClock(10);
    }
}

// "E.1.7.1.0" with E spelled out from the enterprise setting.
inline std::string E(const std::string& rest)
{
    return "1.3.6.1.4.1." + std::to_string(ML_ENTERPRISE_NUMBER) + rest.substr(1);
}
inline std::vector<std::string> Es(std::initializer_list<const char*> list)
{
    std::vector<std::string> out;
    for (const char* s : list) {
        out.push_back(s[0] == 'E' ? E(s) : s);
    }
    return out;
}
inline const std::string kSysUpTime = "1.3.6.1.2.1.1.3.0";

// Routers by name: second-generation ones (K490-002, K490-001), a PLUS one, a first-generation
// SNMP agent and a first-generation native one (0x01CB).
inline const char* kRouters[] = {
    R"({"name": "R2", "type": "K490-002", "sap_interval": 0, "users": {"root": ""}})",
    R"({"name": "RP", "type": "K490-012", "sap_interval": 0})",
    R"({"name": "R3", "type": "K490-001", "sap_interval": 0})",
    R"({"name": "R1", "type": "0x01CC", "sap_interval": 0})",
    R"({"name": "RN", "type": "0x01CB", "sap_interval": 0, "socket": "0x829D"})",
};

class Ops : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ktw::sim::SimOptions o;
        for (const char* r : kRouters) {
            o.routers.push_back(r);
        }
        sim = new ktw::sim::SimProcess(o);
        for (const auto& r : sim->StartRouters()) {
            infos[r.name] = r;
        }
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(sim, nullptr);
        for (const auto& [name, info] : infos) {
            sim->ClearFaults(name);
            sim->ClearRecord(name);
        }
        ktw::SetTestClock(100000);
        ktw::ipx::SetRelinquishHook(StepClock);
        ktw::ipx::Settings s;
        s.network = 0x00000001;
        s.segmentPort = static_cast<WORD>(sim->SegmentPort());
        s.capture = capture;
        ktw::ipx::SetStationSettings(&s);
        ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        ktw::ipx::SetStationSettings(nullptr);
        ASSERT_EQ(MLInit(ML_PROTOCOL_IPX), 0u);
        live = MLLiveBlocks();
    }
    void TearDown() override
    {
        EXPECT_EQ(g_mlTasks.count, 1) << "a task was left in the list";
        MLShutdown();
        IPX_DRIVER_COUNTS c = IpxDriverCounts();
        EXPECT_EQ(c.pendingNodes, 0);
        EXPECT_EQ(c.usedSocketSlots, 0);
        IpxDriverShutdown();
        ktw::ipx::SetRelinquishHook(nullptr);
        ktw::ClearTestClock();
    }

    static ML_ADDRESS Address(const std::string& name)
    {
        const auto& r = infos.at(name);
        ML_ADDRESS a{4, {}, {}, r.socket, nullptr, 0, r.serverType};
        std::memcpy(a.network, r.network.data(), 4);
        std::memcpy(a.node, r.node.data(), 6);
        return a;
    }
    // A get or set block as the console fills it.
    ML_REQUEST Request(u8 type, u8 atom, ML_ADDRESS* address, void* result, void* second = nullptr)
    {
        ML_REQUEST r{};
        r.requestType = type;
        r.atom = atom;
        r.community = "public";
        r.resultBuffer = result;
        r.secondBuffer = second;
        r.address = address;
        r.retries = 3;
        r.reserved = 1;
        return r;
    }
    // The SNMP requests a router received: one entry per request, its names.
    std::vector<std::vector<std::string>> Requests(const std::string& router, const std::string& pdu = "")
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : sim->Record(router, "snmp")) {
            if (e.direction == "rx" && (pdu.empty() || e.field("pdu") == pdu)) {
                out.push_back(Split(e.field("oids")));
            }
        }
        return out;
    }
    std::vector<ktw::sim::RecordEntry> Received(const std::string& router, const std::string& service)
    {
        std::vector<ktw::sim::RecordEntry> out;
        for (auto& e : sim->Record(router, service)) {
            if (e.direction == "rx") {
                out.push_back(e);
            }
        }
        return out;
    }
    static std::vector<std::string> Split(const std::string& s)
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= s.size() && s != "-") {
            std::size_t comma = s.find(',', start);
            out.push_back(s.substr(start, comma - start));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
        }
        return out;
    }

    static ktw::sim::SimProcess* sim;
    static std::map<std::string, ktw::sim::RouterInfo> infos;
    std::string capture;
    long live = 0;
};
inline ktw::sim::SimProcess* Ops::sim = nullptr;
inline std::map<std::string, ktw::sim::RouterInfo> Ops::infos;

} // namespace opstest
