// Get Info pages, the maker's tables, IP routes and zones against the router simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/records_info.h"
#include "async_run.h"
#include "sim_rig.h"

namespace {

using namespace opsrig;

// One delivered record as raw bytes with its tag, so that a single callback can store records of
// every type. Collect makes the items, and Records later turns them back into structs.
struct Item {
    u16 tag;
    std::vector<u8> record; // empty: a step without a record
};
// The callback gets only a code and a pointer, so its results go to globals. SetUp empties both
// lists before each test; a test that walks more than once must clear g_items itself, or rows of
// the earlier walk are counted again.
std::vector<Item> g_items;
std::vector<u32> g_ends;

// The callback is told the record's tag but not its length, so the length is looked up here. An
// unlisted tag gives 0, which stores an empty record that Records skips; a page with a new tag
// needs a case here before its rows can be seen.
std::size_t SizeOf(u16 tag)
{
    switch (tag) {
    case 3: return sizeof(Ent463Record);
    case 4: return sizeof(Ent465Record);
    case 5: return sizeof(Ent11417Record);
    case 13: return sizeof(ProtocolStateRecord);
    case 14: return sizeof(PortConfigRecord);
    case 15: return sizeof(PortSessionRecord);
    case 16: return sizeof(ModemStatusRecord);
    case 17: return sizeof(ZoneRecord);
    case 19: return sizeof(IpRouteRecord);
    default: return 0;
    }
}

// Handles two shapes of call: a null pointer brings only a code, anything else is an item that may
// hold a record. It returns 0 on every path.
u32 Collect(u32 code, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    if (!item) {
        g_ends.push_back(code);
        return 0;
    }
    // This is no early return, because an item that marks the end may still carry a record. Codes
    // of other items are not kept, so g_ends holds only ends and calls without an item.
    if (code == ML_END_OF_LIST) {
        g_ends.push_back(code);
    }
    if (item->record) {
        auto* b = static_cast<const u8*>(item->record);
        // The bytes are copied during the call, so later checks do not depend on how long the
        // library keeps its record.
        g_items.push_back({item->dataTag, std::vector<u8>(b, b + SizeOf(item->dataTag))});
    }
    return 0;
}

// Reads every stored item as an R without looking at its tag, so the list must hold records of one
// type only. R must be trivially copyable; memcpy also avoids any alignment demand on the byte
// vector.
template <class R>
std::vector<R> Records()
{
    std::vector<R> out;
    for (const auto& i : g_items) {
        if (!i.record.empty()) {
            R r;
            std::memcpy(&r, i.record.data(), sizeof r);
            out.push_back(r);
        }
    }
    return out;
}

// Two simulated routers serve the whole suite. Tests change tables only on P2, so the row counts
// expected from P1 stay those of its profile; faults are set on P1.
class Info : public SimRig {
protected:
    static void SetUpTestSuite()
    {
        Start({R"({"name": "P1", "type": "K490-012", "sap_interval": 0})",
               R"({"name": "P2", "type": "K490-012", "sap_interval": 0})"});
    }
    void SetUp() override
    {
        SimRig::SetUp();
        g_items.clear();
        g_ends.clear();
    }
    // The rows arrive in g_items through the callback, and the return value is the library's own
    // result. The router argument is an index: 0 is P1 and 1 is P2. Passing a null callback is how
    // the refusal is tested.
    u32 Walk(u8 atom, void* buffer = nullptr, std::size_t router = 0, ML_RECORD_CALLBACK cb = Collect)
    {
        ML_REQUEST r = Request(ML_REQ_GET, atom, buffer, router);
        r.recordCallback = cb;
        return MLRequest(&r);
    }
};

TEST_F(Info, SessionPagesAskTheirColumnsAndConvertMinutes)
{
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_15_NEW), 0u);
    auto seen = Received();
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "getnext");
    // The columns are expected in this order, which is not ascending. Each name ends in .0, before
    // any row, so the first GetNext yields the first row.
    EXPECT_EQ(seen[0].oids, Names({E("E.1.14.1.1.{2,3,4,6,8,16,14,11,12,13,25}.0")}));
    auto rows = Records<PortSessionRecord>();
    ASSERT_EQ(rows.size(), 2u); // the profile's sessions on ports 1 and 3
    const PortSessionRecord& s = rows[1];
    EXPECT_EQ(+s.port, 3);
    EXPECT_STREQ(s.userName, "bob");
    // The device counts minutes and the record seconds: 36 minutes become 2160, and the limit of
    // 3600 below is 60 minutes.
    EXPECT_EQ(+s.connectSeconds, 36u * 60);
    EXPECT_EQ(+s.idleSeconds, 420u); // 7 minutes
    EXPECT_EQ(+s.limitSeconds, 3600u);
    EXPECT_EQ(+s.protocols, 6u);
    EXPECT_EQ(+s.clientIp, 0x0A010267u);
    const u8 node[6] = {2, 0, 0, 0, 0x30, 3};
    EXPECT_EQ(std::memcmp(s.clientNode, node, 6), 0);
    EXPECT_EQ(+s.appleTalkNetwork, 0xFF03);
    EXPECT_EQ(+s.appleTalkNode, 0x83);
    EXPECT_EQ(g_ends, (std::vector<u32>{ML_END_OF_LIST}));

    g_items.clear();
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_15), 0u);
    EXPECT_EQ(Received()[0].oids, Names({E("E.1.14.1.1.{2,3,4,6}.0")}));
    rows = Records<PortSessionRecord>();
    ASSERT_EQ(rows.size(), 2u);
    // This page asks for four columns only, so the fields fed by the others must be zero.
    EXPECT_EQ(+rows[0].limitSeconds, 0u);
    EXPECT_EQ(+rows[0].clientIp, 0u);
    EXPECT_EQ(+rows[0].appleTalkNode, 0);

    // A session of port 9 ends the walk; a device without column 25 leaves the AppleTalk fields 0.
    sim->Set("P2", R"({"tables": {"sessions": [{"index": 1, "port": 1, "user": "A", "appletalk": "hex:000102"},)"
                   R"( {"index": 9, "port": 9, "user": "B"}]}})");
    // Row 1 was given an AppleTalk value just above, so a network of 0 below shows that the
    // missing object, and not an empty value, was handled.
    sim->Command("remove-object P2 " + E("E.1.14.1.1.25.1"));
    g_items.clear();
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_15_NEW, nullptr, 1), 0u);
    rows = Records<PortSessionRecord>();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(+rows[0].appleTalkNetwork, 0);
}

TEST_F(Info, ConfigurationAndModemPages)
{
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_14_NEW), 0u);
    auto configs = Records<PortConfigRecord>();
    ASSERT_EQ(configs.size(), 8u);
    EXPECT_EQ(Received()[0].oids, Names({E("E.1.12.1.1.{2-9}.0")}));
    EXPECT_EQ(+configs[0].port, 1);
    EXPECT_EQ(+configs[0].state, 3);     // second-generation 4 (a session): dialled in
    EXPECT_EQ(+configs[1].state, 0);     // 3: idle
    EXPECT_EQ(+configs[0].signals, 0x88u); // device flags 0x21: RTS and CD
    EXPECT_EQ(+configs[0].flowControl, 2); // 3 and 2 exchanged
    EXPECT_EQ(+configs[0].modemKind, 2);
    EXPECT_EQ(+configs[7].modemKind, 3);
    g_items.clear();
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_14), 0u);
    // Port 1 reads as modem kind 3 on this page, where ATOM_INFO_PAGE_14_NEW gave 2 for the same
    // port.
    EXPECT_EQ(Records<PortConfigRecord>()[0].modemKind, 3);
    // Received hands over the requests seen since its last call. Calling it here drops those of
    // page 14, so that index 0 below is the first request of page 16.
    Received();

    g_items.clear();
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_16), 0u);
    // One GetNext spans two tables. Column 9 of the port table runs beside the modem columns, so a
    // port without a modem row still yields a record, and all eight ports appear.
    EXPECT_EQ(Received()[0].oids, Names({E("E.1.12.1.1.9.0"), E("E.1.16.1.1.{2-11}.0")}));
    auto modems = Records<ModemStatusRecord>();
    ASSERT_EQ(modems.size(), 8u);
    EXPECT_EQ(+modems[3].port, 4);
    EXPECT_STREQ(modems[3].internalModemName, "Internal V.34 4");
    EXPECT_EQ(+modems[3].speedCode, 10);
    EXPECT_EQ(+modems[4].modemKind, 3);        // port 5 has no internal modem: no modem row of its own
    EXPECT_EQ(+modems[4].internalModemName[0], 0);
    EXPECT_EQ(+modems[4].column11, 0);
}

TEST_F(Info, ProtocolPagesAndTheCallbackRule)
{
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_13), 0u);
    auto states = Records<ProtocolStateRecord>();
    ASSERT_FALSE(states.empty());
    for (const auto& s : states) {
        EXPECT_EQ(+s.lanOriginate, 1);
        EXPECT_EQ(+s.lanAnswer, 1);
    }
    EXPECT_EQ(Received()[0].oids, Names({E("E.1.10.1.1.{1-4}.0")}));
    g_items.clear();
    ASSERT_EQ(Walk(ATOM_INFO_PAGE_13_ALT), 0u);
    EXPECT_EQ(Received()[0].oids, Names({E("E.1.10.1.1.{1-6}.0")}));
    // A walk has nowhere to deliver rows without a callback, so it must be refused before anything
    // is sent; the empty request list after the loop proves that.
    for (u8 atom : {ATOM_INFO_PAGE_13, ATOM_INFO_PAGE_14, ATOM_INFO_PAGE_15_NEW, ATOM_INFO_PAGE_16}) {
        EXPECT_EQ(Walk(atom, nullptr, 0, nullptr), ML_ERR_NO_CALLBACK) << int(atom);
    }
    EXPECT_TRUE(Received().empty());
}

TEST_F(Info, AnAsynchronousRouteWalkDeliversWhatTheSynchronousOneDoes)
{
    ASSERT_EQ(Walk(ATOM_IP_ROUTES), 0u);
    // The synchronous results are copied out before the globals are cleared for the second run.
    const auto sync = Records<IpRouteRecord>();
    const auto syncEnds = g_ends;
    ASSERT_EQ(sync.size(), 2u);
    g_items.clear();
    g_ends.clear();
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_IP_ROUTES, nullptr, 0);
    r.recordCallback = Collect;
    EXPECT_EQ(opsasync::RunAsync(r), ML_MORE_DATA); // a framework start reports the task pending
    const auto async = Records<IpRouteRecord>();
    ASSERT_EQ(async.size(), sync.size());
    for (std::size_t i = 0; i < sync.size(); ++i) {
        // The comparison covers every byte, padding included, so both paths must fill the whole
        // record alike.
        EXPECT_EQ(std::memcmp(&async[i], &sync[i], sizeof(IpRouteRecord)), 0) << i;
    }
    EXPECT_EQ(g_ends, syncEnds);
    Received();
}

TEST_F(Info, IpRoutesAndZones)
{
    ASSERT_EQ(Walk(ATOM_IP_ROUTES), 0u);
    EXPECT_EQ(Received()[0].oids, Names({"1.3.6.1.2.1.4.21.1.{1-12}.0"}));
    auto routes = Records<IpRouteRecord>();
    ASSERT_EQ(routes.size(), 2u);
    const IpRouteRecord& r = routes[1];
    EXPECT_EQ(+r.destination, 0x0A010200u);
    // The mask is compared byte by byte in network order, whereas the destination and next hop are
    // compared as numbers.
    const u8 mask[4] = {255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(&r.mask, mask, 4), 0);
    EXPECT_EQ(+r.nextHop, 0x0A010203u);
    EXPECT_EQ(+r.routeType, 3u);
    // The standard route table marks an unused metric with -1, which reads as this value when
    // unsigned.
    EXPECT_EQ(+r.metric2, 0xFFFFFFFFu);

    // Values chosen to be too large for the record: the name has 40 characters and arrives cut to
    // 32, and state 257 (0x101) arrives as its low byte, 1.
    sim->Set("P2", R"({"tables": {"zones": [{"zipZoneName": "0123456789012345678901234567890123456789",)"
                   R"( "zipZoneIndex": 1, "zipZoneNetStart": "hex:0064", "zipZoneNetEnd": "hex:0065", "zipZoneState": 257}]}})");
    g_items.clear();
    ASSERT_EQ(Walk(ATOM_ZONE_LIST, nullptr, 1), 0u);
    EXPECT_EQ(Received(1)[0].oids, Names({"1.3.6.1.2.1.13.7.1.1.{1,3,4,5}.0.0.0.0"}));
    auto zones = Records<ZoneRecord>();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_STREQ(zones[0].zoneName, "01234567890123456789012345678901");
    EXPECT_EQ(+zones[0].netStart, 100);
    EXPECT_EQ(+zones[0].netEnd, 101);
    EXPECT_EQ(+zones[0].state, 1);
}

TEST_F(Info, MakersTablesAndTheFilter)
{
    struct Case {
        // With wanted 2 both rows holding 2 in column 2 arrive; onlyBelow16 then drops the one
        // whose column 8 is 16 or more. Wanted 9 matches nothing, and the walk still succeeds.
        Ent463Filter filter;
        std::vector<u32> rows; // column 2 of the rows delivered
    } cases[] = {{{2, 0}, {2, 2}}, {{2, 1}, {2}}, {{9, 0}, {}}};
    for (const Case& c : cases) {
        Ent463Filter f = c.filter;
        g_items.clear();
        ASSERT_EQ(Walk(ATOM_ENT_4_6_3_TABLE, &f), 0u);
        std::vector<u32> got;
        for (const auto& r : Records<Ent463Record>()) {
            got.push_back(r.column2);
            EXPECT_EQ(+r.column8Below16, r.column8 < 16 ? 1 : 0);
        }
        EXPECT_EQ(got, c.rows) << c.filter.wanted << " " << c.filter.onlyBelow16;
    }
    g_items.clear();
    ASSERT_EQ(Walk(ATOM_ENT_4_6_5, &g_items), 0u);
    auto peers = Records<Ent465Record>();
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_STREQ(peers[0].column2, "Peer 1");
    EXPECT_EQ(+peers[0].column8IsOne, 1);
    EXPECT_EQ(+peers[0].column9IsOne, 0);
    auto seen = Received();
    // The last GetNext continues from row 2, the final row, and so is the one that finds the end
    // of the table.
    EXPECT_EQ(seen.back().oids[0], E("E.4.6.5.2.1.3.2"));
    g_items.clear();
    ASSERT_EQ(Walk(ATOM_ENT_1_14_1_17, &g_items), 0u);
    auto e = Records<Ent11417Record>();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(+e[1].values[0], 3u);
    EXPECT_EQ(+e[1].values[8], 3024u);
}

// A device that answers GetNext with the name it was asked for would keep a walk going for ever,
// so each walk must notice the lack of progress and fail.
TEST_F(Info, RepeatedNamesEndEveryWalk)
{
    sim->Fault("P1", R"({"kind": "repeat_getnext", "service": "snmp", "pdu": "getnext", "skip": 1})");
    Ent463Filter f{2, 0};
    for (u8 atom : {ATOM_INFO_PAGE_13, ATOM_INFO_PAGE_14_NEW, ATOM_INFO_PAGE_15_NEW, ATOM_INFO_PAGE_16,
                    ATOM_IP_ROUTES, ATOM_ENT_4_6_3_TABLE, ATOM_ENT_1_14_1_17}) {
        // The fault is armed afresh for each page, so that every walk gets one normal reply before
        // the repeated name.
        sim->ClearFaults("P1");
        sim->Fault("P1", R"({"kind": "repeat_getnext", "service": "snmp", "pdu": "getnext", "skip": 1})");
        EXPECT_EQ(Walk(atom, &f), ML_ERR_BAD_VARIABLE) << int(atom);
    }
}

} // namespace
