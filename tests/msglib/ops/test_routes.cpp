// The maker's IPX routes (atom 21) and the router's own addresses (atoms 24, 25) against the
// router simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/records_info.h"
#include "sim_rig.h"

namespace {

using namespace opsrig;

// Checks IPX routes, the router's own addresses and AppleTalk routes as MLRequest delivers them,
// along with the sequence of SNMP requests behind each read. The Answer callback logs its codes in
// g_codes and replies with g_answer, so a test steers a walk by setting that variable before the
// request. SetUp resets both. The simulated routers are started once for the suite; tests replace
// their tables or add faults as they go, and Received returns the requests since its last call.
std::vector<u32> g_codes;
u32 g_answer = 0;
u32 Answer(u32 code, void*)
{
    g_codes.push_back(code);
    return g_answer;
}

class Routes : public SimRig {
protected:
    static void SetUpTestSuite()
    {
        // T1 is router 0 and serves the IPX and IP tests, T2 is router 1 and serves the AppleTalk
        // ones. T1 shows two IPX routes: its own network 5 and the configured network 0x0A.
        Start({R"({"name": "T1", "type": "K490-002", "sap_interval": 0, "network": "00000005",
                   "routes": [{"network": "0000000A", "hops": 2, "ticks": 3}]})",
               R"({"name": "T2", "type": "K490-011", "sap_interval": 0})"});
    }
    void SetUp() override
    {
        SimRig::SetUp();
        g_codes.clear();
        g_answer = 0;
    }
};

TEST_F(Routes, IpxRoutesRowByRowAndTheCallbacksAnswers)
{
    IpxRouteRecord rec{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_IPX_ROUTES, &rec);
    r.recordCallback = Answer;
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    EXPECT_EQ(g_codes, (std::vector<u32>{0x8023, 0x8023})); // synchronous: no call at the end
    // One record is reused for all rows, so after the walk it holds the last route. A caller who
    // needs the earlier ones must copy them in the callback.
    EXPECT_EQ(+rec.network, 0x0000000Au);
    EXPECT_EQ(+rec.hops, 2u);
    EXPECT_EQ(+rec.routeType, 4u);
    auto seen = Received();
    // A row takes two requests: a getnext on column 1 finds the next network, then a get fetches
    // the nine columns of that row. Two rows make four, and a fifth request finds the end.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].oids, (std::vector<std::string>{E("E.4.6.1.12.1.1.0.0.0.0")}));
    // The network number is the row's index, written as four parts: network 5 becomes 0.0.0.5.
    EXPECT_EQ(seen[1].oids, Names({E("E.4.6.1.12.1.{1-9}.0.0.0.5")}));
    EXPECT_EQ(seen[2].oids, (std::vector<std::string>{E("E.4.6.1.12.1.1.0.0.0.5")}));
    // Both answers stop the walk after one row but differ in the result: 1 returns the more-data
    // code, 2 the end code.
    for (auto [answer, result] : std::vector<std::pair<u32, u32>>{{1, ML_MORE_DATA}, {2, ML_END_OF_LIST}}) {
        g_codes.clear();
        g_answer = answer;
        EXPECT_EQ(MLRequest(&r), result);
        EXPECT_EQ(g_codes.size(), 1u);
    }
    // The first getnext passes and a later one repeats a row already seen. The walk must fail at
    // this point, as it would otherwise never reach the end.
    sim->Fault("T1", R"({"kind": "repeat_getnext", "service": "snmp", "pdu": "getnext", "skip": 1})");
    g_answer = 0;
    EXPECT_EQ(MLRequest(&r), ML_ERR_BAD_VARIABLE);
}

TEST_F(Routes, IpxRoutesTimeOutsOfTheRowsGetAloneAreTold)
{
    IpxRouteRecord rec{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_IPX_ROUTES, &rec);
    r.recordCallback = Answer;
    struct Case {
        const char* pdu;
        // A timeout of the row's get is passed to the callback and also returned. A timeout while
        // looking for the next row shows in the returned code alone.
        std::vector<u32> codes;
    } cases[] = {{"get", {0x8021}}, {"getnext", {}}};
    for (const Case& c : cases) {
        // Removes what is left of the previous case's fault, so that only one kind of request is
        // dropped at a time.
        sim->ClearFaults("T1");
        sim->Fault("T1", std::string(R"({"kind": "drop", "service": "snmp", "count": 4, "pdu": ")") + c.pdu + "\"}");
        g_codes.clear();
        EXPECT_EQ(MLRequest(&r), ML_ERR_TIMEOUT) << c.pdu;
        EXPECT_EQ(g_codes, c.codes) << c.pdu;
    }
    sim->ClearFaults("T1");
    Received();
}

TEST_F(Routes, AddressesWithAndWithoutIp)
{
    AddressRecord a{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_IP_ADDRESSES, &a);
    ASSERT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(+a.ipAddress, 0x0A010203u);
    EXPECT_EQ(+a.ipNetMask, 0xFFFFFF00u);
    const u8 network[4] = {0, 0, 0, 5};
    EXPECT_EQ(std::memcmp(&a.ipxNetwork, network, 4), 0);
    EXPECT_EQ(std::memcmp(a.ipxNode, a.ipxNodeAgain, 6), 0);
    EXPECT_EQ(std::memcmp(a.ipxNode, sim->StartRouters()[0].node.data(), 6), 0);
    auto seen = Received();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].oids, Names({"1.3.6.1.2.1.4.20.1.{1-5}.0"}));
    EXPECT_EQ(seen[1].oids, Names({E("E.4.6.6.{1,2,3,5}.0")}));

    sim->Set("T1", R"({"tables": {"ip_addresses": []}})");
    // Without an IP row the IP fields must be cleared by the read itself, which the 0x55 filler
    // proves. The request still succeeds and the IPX part is still filled.
    std::memset(&a, 0x55, sizeof a);
    ASSERT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(+a.ipAddress, 0u);
    EXPECT_EQ(+a.ipReasmMaxSize, 0u);
    EXPECT_EQ(+a.value4661, 1);
}

TEST_F(Routes, AppleTalkPortsUntilEtherTalk2)
{
    sim->Set("T2", R"({"tables": {"atports": [{"1": 1, "3": 2, "6": "hex:000101"}, {"1": 2, "3": 4, "6": "hex:012C07"}]}})");
    AddressRecord a{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_APPLETALK_PORTS, &a, 1);
    ASSERT_EQ(MLRequest(&r), 0u);
    auto seen = Received(1);
    ASSERT_EQ(seen.size(), 4u);
    // The scalar is asked for once, together with the first port. Port 1 has type 2, so the search
    // moves on to port 2, whose type 4 ends it.
    EXPECT_EQ(seen[2].oids, (std::vector<std::string>{E("E.4.2.15.0"), "1.3.6.1.2.1.13.3.1.1.3.1",
                                                      "1.3.6.1.2.1.13.3.1.1.6.1"}));
    EXPECT_EQ(seen[3].oids, (std::vector<std::string>{"1.3.6.1.2.1.13.3.1.1.3.2", "1.3.6.1.2.1.13.3.1.1.6.2"}));
    EXPECT_EQ(+a.appleTalk, 1);
    // The three address bytes 01 2C 07 split into network 0x012C and node 7.
    EXPECT_EQ(+a.appleTalkNetwork, 0x012C);
    EXPECT_EQ(+a.appleTalkNode, 7);
    EXPECT_EQ(+a.value4215, 0x0015); // low 16 bits of 0x10015

    // No EtherTalk 2 port (a token-ring router): past the last port the read ends with success.
    sim->Set("T2", R"({"tables": {"atports": [{"1": 1, "3": 5, "6": "hex:000101"}]}})");
    std::memset(&a, 0, sizeof a);
    ASSERT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(+a.appleTalk, 1);
    EXPECT_EQ(+a.appleTalkNode, 0);
    EXPECT_EQ(+a.appleTalkNetwork, 0);
}

TEST_F(Routes, AppleTalkRoutesLookEachPortUpOnce)
{
    sim->Set("T2", R"({"tables": {"atports": [{"1": 1, "2": "LAN port", "3": 4}, {"1": 2, "2": "Serial", "3": 19}],)"
                   R"( "rtmp": [{"1": "hex:0064", "2": "hex:0065", "3": "hex:006480", "5": 1, "6": 0},)"
                   R"( {"1": "hex:00C8", "2": "hex:0000", "3": "hex:00C801", "5": 2, "6": 1},)"
                   R"( {"1": "hex:012C", "2": "hex:012D", "3": "hex:00C801", "5": 1, "6": 2},)"
                   R"( {"1": "hex:0190", "2": "hex:0191", "3": "hex:00C801", "5": 1, "6": 3}]}})");
    struct Route {
        u16 start, end, extended, type;
        std::string description;
    };
    // The callback is a plain function pointer and its lambda cannot capture, so the list must be
    // static. It then outlives the test body and is cleared before use.
    static std::vector<Route> routes;
    routes.clear();
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_APPLETALK_ROUTES, nullptr, 1);
    r.recordCallback = [](u32, void* p) -> u32 {
        auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
        // Calls without an item or record, or with another tag, are passed over. The fields are
        // copied because the record pointer is used only during the call.
        if (item && item->record && item->dataTag == 18) {
            auto* a = static_cast<const AppleTalkRouteRecord*>(item->record);
            routes.push_back({a->rangeStart, a->rangeEnd, a->extended, a->portType, a->portDescription});
        }
        return 0;
    };
    ASSERT_EQ(MLRequest(&r), 0u);
    ASSERT_EQ(routes.size(), 4u);
    EXPECT_EQ(+routes[0].start, 100);
    EXPECT_EQ(routes[0].description, "LAN port");
    // The second route has a range end of 0 and is reported as not extended.
    EXPECT_EQ(+routes[1].extended, 0);
    EXPECT_EQ(+routes[1].type, 19);
    EXPECT_EQ(routes[3].description, "LAN port");
    int lookups = 0;
    for (const auto& s : Received(1)) {
        lookups += s.pdu == "get" ? 1 : 0;
    }
    // The routes use ports 1, 2, 1, 1. Remembering just the latest port would cost three lookups,
    // so two show that port 1 is still known after port 2.
    EXPECT_EQ(lookups, 2); // port 1 and port 2, each once
}

} // namespace
