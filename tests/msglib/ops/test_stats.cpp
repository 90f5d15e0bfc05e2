// Statistics reads (atoms 20, 22, 26, 27, 28, 41, 42) against the router simulator: the objects
// each asks, every field at its offset, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "msglib/records_stats.h"
#include "sim_rig.h"

namespace {

using namespace opsrig;

// The simulator's default counter values: base + 17 * the object's place in its group.
u32 Counter(u32 base, int place) { return base + 17u * static_cast<u32>(place); }

// Router numbers follow the order in Start: S1 is 0 and S4 is 3. S2 and S3 have the same type and
// differ in their socket. The two counters set for S1, 2147483648 and 4294967295, have the top bit
// set and would turn negative if they were handled as signed numbers.
class Stats : public SimRig {
protected:
    static void SetUpTestSuite()
    {
        Start({R"({"name": "S1", "type": "K490-002", "sap_interval": 0,
                   "tables": {"ip_stats": {"ipInReceives": 2147483648, "ipFragCreates": 4294967295}}})",
               R"({"name": "S2", "type": "0x01CD", "sap_interval": 0})",
               R"({"name": "S3", "type": "0x01CD", "socket": "0x4001", "sap_interval": 0})",
               R"({"name": "S4", "type": "0x01CB", "sap_interval": 0})"});
    }
    u32 Get(u8 atom, void* record, std::size_t router = 0)
    {
        ML_REQUEST r = Request(ML_REQ_GET, atom, record, router);
        return MLRequest(&r);
    }
    // Copies the bytes instead of casting the pointer, so the record needs no particular
    // alignment. It must hold at least n * 4 bytes.
    std::vector<u32> Words(const void* p, std::size_t n)
    {
        std::vector<u32> w(n);
        std::memcpy(w.data(), p, n * 4);
        return w;
    }
};

TEST_F(Stats, IpStatisticsAskTheIpGroupInRecordOrderAndKeep32Bits)
{
    IpStatsRecord rec{};
    ASSERT_EQ(Get(ATOM_IP_STATS, &rec), 0u);
    // The object numbers in the order of the record's fields, which is not numeric order. The same
    // list gives the expected request and the expected words.
    const int order[] = {3, 6, 4, 8, 9, 7, 10, 11, 12, 5, 13, 14, 15, 16, 17, 18, 19, 23};
    std::vector<std::string> oids;
    std::vector<u32> want;
    for (int n : order) {
        oids.push_back("1.3.6.1.2.1.4." + std::to_string(n) + ".0");
        // Objects 3 and 19 carry the values set for S1. The others follow their place in the
        // group, which is n - 2, except that 23 comes straight after 19 as place 18. Object 6, for
        // example, is place 4: 2000 + 17 * 4 = 2068.
        want.push_back(n == 3 ? 0x80000000u : n == 19 ? 0xFFFFFFFFu : Counter(2000, n == 23 ? 18 : n - 2));
    }
    auto seen = Received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "get");
    EXPECT_EQ(seen[0].oids, oids);
    EXPECT_EQ(Words(&rec, 18), want);
}

TEST_F(Stats, IpxAndAppleTalkStatisticsFillEveryField)
{
    IpxStatsRecord ipx{};
    ASSERT_EQ(Get(ATOM_IPX_STATS, &ipx), 0u);
    AppleTalkStatsRecord ddp{};
    ASSERT_EQ(Get(ATOM_APPLETALK_STATS, &ddp), 0u);
    Ent462Record e{};
    ASSERT_EQ(Get(ATOM_ENT_4_6_2, &e), 0u);
    for (int i = 0; i < 11; ++i) {
        // Places count from 1, so the first word is 1000 + 17 = 1017.
        EXPECT_EQ(Words(&ipx, 11)[i], Counter(1000, i + 1)) << i;
    }
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(+ddp.values[i], Counter(4000, i + 1)) << i;
    }
    EXPECT_EQ(+e.scalar1, 4621u);
    EXPECT_EQ(+e.scalar2, 4622u);
    auto seen = Received();
    // Each of the three reads fits in a single request.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].oids, Names({E("E.4.6.1.{1-11}.0")}));
    EXPECT_EQ(seen[1].oids, Names({"1.3.6.1.2.1.13.4.{1-14}.0"}));
    EXPECT_EQ(seen[2].oids, Names({E("E.4.6.2.{1,2}.0")}));
}

TEST_F(Stats, AppleTalkDialInSettings)
{
    // network from a 4-byte OCTET STRING, the low 16 bits of an INTEGER, else 0; zone cut to 32
    struct Case {
        const char* network;
        const char* zone;
        u16 wantNetwork;
        const char* wantZone;
    } cases[] = {
        {R"("hex:0001012C")", R"("Dial-In")", 0x012C, "Dial-In"},
        {R"("hex:012C")", R"("0123456789012345678901234567890123456789")", 0, "01234567890123456789012345678901"},
    };
    for (const Case& c : cases) {
        // The network and zone texts bring their own JSON quotes, so they are pasted in as they
        // stand.
        sim->Set("S1", std::string(R"({"tables": {"appletalk_dialin": {"network": )") + c.network + R"(, "zone": )" +
                           c.zone + "}}}");
        AppleTalkStats2Record rec;
        // The filler shows that a rejected network is written as 0 and not merely left alone.
        std::memset(&rec, 0x55, sizeof rec);
        ASSERT_EQ(Get(ATOM_APPLETALK_STATS2, &rec), 0u);
        EXPECT_EQ(+rec.dialInNetwork, c.wantNetwork);
        EXPECT_STREQ(rec.dialInZone, c.wantZone);
        EXPECT_EQ(+rec.routingRole, 2u);
    }
    sim->SetObject("S1", E("E.4.2.16.0"), "integer", "0x12345");
    AppleTalkStats2Record rec{};
    ASSERT_EQ(Get(ATOM_APPLETALK_STATS2, &rec), 0u);
    EXPECT_EQ(+rec.dialInNetwork, 0x2345);
    EXPECT_EQ(Received().back().oids, Names({E("E.4.2.{16-18}.0")}));
}

TEST_F(Stats, TokenRingVariantBySocketAndLayoutByFirstName)
{
    const std::vector<std::string> shortSet = Names(
        {"1.3.6.1.2.1.10.9.1.1.{6,7}.1", "1.3.6.1.2.1.10.9.2.1.{2-5,7,8,10,12-16}.1"});
    // The full request puts its seven additional objects in front of the short set. The two
    // requests therefore differ in their first name, and that order must be kept.
    std::vector<std::string> fullSet = Names({"1.3.6.1.2.1.10.9.1.1.4.1", "1.3.6.1.2.1.10.9.2.1.{6,9,11,17,18,19}.1"});
    fullSet.insert(fullSet.end(), shortSet.begin(), shortSet.end());
    for (std::size_t router : {1, 2}) { // 0x01CD on socket 0x4000 (the short set) and on 0x4001
        const bool full = router == 2;
        // every field written: the record held 0xEE bytes before the read
        TokenRingStatsRecord rec;
        std::memset(&rec, 0xEE, sizeof rec);
        ASSERT_EQ(Get(ATOM_TOKEN_RING_STATS, &rec, router), 0u);
        auto seen = Received(router);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].oids, full ? fullSet : shortSet);
        // Starts from zeros, so whatever the short set does not deliver is expected to be 0 in the
        // record.
        TokenRingStatsRecord want{};
        want.ringState = full ? 3u : 0u;
        want.ringSpeed = 4;
        const u8 upstream[6] = {0x10, 0, 0x5A, 1, 2, 3};
        std::memcpy(want.upStream, upstream, 6);
        u32 stats[18];
        // Columns 2 to 19 map to the 18 words that start at lineErrors. Column 6 is place 5, 5000
        // + 17 * 5 = 5085, and is expected as 0 in the short variant.
        for (int c = 2; c <= 19; ++c) {
            const bool fullOnly = c == 6 || c == 9 || c == 11 || c == 17 || c == 18 || c == 19;
            stats[c - 2] = fullOnly && !full ? 0u : Counter(5000, c - 1);
        }
        // Relies on the 18 counters lying side by side from lineErrors onwards. A field inserted
        // among them would shift the expected values.
        std::memcpy(&want.lineErrors, stats, sizeof stats);
        // Compares the whole record, so a leftover 0xEE byte in any field fails here. The checks
        // below repeat some fields by name and show which one is wrong.
        EXPECT_EQ(std::memcmp(&rec, &want, sizeof rec), 0) << "socket 0x400" << (full ? 1 : 0);
        EXPECT_EQ(+rec.ringState, +want.ringState);
        EXPECT_EQ(+rec.internalErrors, full ? Counter(5000, 5) : 0u);
        EXPECT_EQ(+rec.frameCopiedErrors, full ? Counter(5000, 8) : 0u);
        EXPECT_EQ(+rec.softErrors, full ? Counter(5000, 10) : 0u);
        EXPECT_EQ(+rec.removes, full ? Counter(5000, 16) : 0u);
        EXPECT_EQ(+rec.singles, full ? Counter(5000, 17) : 0u);
        EXPECT_EQ(+rec.freqErrors, full ? Counter(5000, 18) : 0u);
        EXPECT_EQ(+rec.lobeWires, Counter(5000, 15));
    }
}

TEST_F(Stats, EthernetReadsInTwoRequests)
{
    EthernetStatsRecord rec{};
    ASSERT_EQ(Get(ATOM_ETHERNET_STATS, &rec), 0u);
    auto seen = Received();
    ASSERT_EQ(seen.size(), 2u);
    // Twelve statistics objects go in the first request, the sixteen collision counters in the
    // second.
    EXPECT_EQ(seen[0].oids, Names({"1.3.6.1.2.1.10.7.2.1.{2-11,13,16}.1"}));
    EXPECT_EQ(seen[1].oids, Names({"1.3.6.1.2.1.10.7.5.1.3.1.{1-16}"}));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(+rec.stats[i], Counter(3000, i + 1));
    }
    for (int k = 0; k < 16; ++k) {
        // The collision counters continue the numbering after the twelve statistics, so k = 0 is
        // place 13: 3000 + 17 * 13 = 3221.
        EXPECT_EQ(+rec.collisionFrequencies[k], Counter(3000, 13 + k));
    }
}

TEST_F(Stats, AMissingObjectFailsTheRead)
{
    // single-function records keep what they held; the framework reads are zeroed first
    struct Case {
        u8 atom;
        std::size_t router;
        std::size_t size;
        u8 kept;
    } cases[] = {
        {ATOM_TOKEN_RING_STATS, 0, sizeof(TokenRingStatsRecord), 0xAA},
        {ATOM_IP_STATS, 3, sizeof(IpStatsRecord), 0xAA},
        {ATOM_APPLETALK_STATS, 3, sizeof(AppleTalkStatsRecord), 0},
        {ATOM_APPLETALK_STATS2, 3, sizeof(AppleTalkStats2Record), 0},
    };
    for (const Case& c : cases) {
        // The buffer has exactly the record's size and is filled with 0xAA. After the failure
        // every byte must equal the case's last value: 0xAA where the record is left alone, 0
        // where it was cleared first.
        std::vector<u8> rec(c.size, 0xAA);
        EXPECT_EQ(Get(c.atom, rec.data(), c.router), 0x8012u) << int(c.atom);
        EXPECT_EQ(rec, std::vector<u8>(c.size, c.kept)) << int(c.atom);
    }
}

// Logs the code of a call and whether it came with a record. The pointer itself is not kept.
std::vector<std::pair<u32, bool>> g_calls;
u32 Note(u32 code, void* record)
{
    g_calls.emplace_back(code, record != nullptr);
    return 0;
}

TEST_F(Stats, ASynchronousEthernetReadNeverCallsTheCallback)
{
    EthernetStatsRecord rec{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_ETHERNET_STATS, &rec);
    r.recordCallback = Note;
    g_calls.clear();
    EXPECT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(+rec.collisionFrequencies[15], Counter(3000, 28));
    // The skip of 1 lets the first request through, so the refusal hits the second one, after part
    // of the record has already been read.
    sim->Fault("S1", R"({"kind": "error_status", "service": "snmp", "status": 2, "index": 1, "skip": 1})");
    EXPECT_EQ(MLRequest(&r), 0x8012u); // the second request refused
    sim->ClearFaults("S1");
    EXPECT_TRUE(g_calls.empty());
    Received();
}

TEST_F(Stats, Atom29ScalarsThenRowsIntoTheCallersRow)
{
    u8 target[8] = {};
    Ent463Row row{};
    // The row holds a pointer to the caller's own space for column 8. It must be set before the
    // request, and the space must have room for an element per row: 8 bytes hold four, and the
    // router has three rows.
    row.column8Target = reinterpret_cast<u16*>(target);
    Ent463Result result{0, 0, &row};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_ENT_4_6_3, &result);
    r.recordCallback = Note;
    g_calls.clear();
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    EXPECT_EQ(+result.scalar1, 4631u);
    EXPECT_EQ(+result.scalar2, 4632u);
    // A single row structure serves the whole walk, so each row overwrites the one before.
    EXPECT_EQ(+row.column2, 2u); // the last of the three rows
    EXPECT_STREQ(row.column6, "Service 3");
    EXPECT_EQ(+row.column9, 903u);
    u16 column8 = 0;
    // Byte 4 is the third 16-bit element, so the third row's value went there and did not
    // overwrite the first element. The copy avoids reading the byte array through another type.
    std::memcpy(&column8, target + 4, 2);
    EXPECT_EQ(column8, 5);
    using C = std::pair<u32, bool>;
    // The scalars give the opening call with code 0. Each of the three rows then gives two calls,
    // one without and one with a record. The end comes as such a pair too, its second call
    // carrying 0x8022, which makes nine calls.
    EXPECT_EQ(g_calls, (std::vector<C>{{0, false}, {0x8023, false}, {0x8023, true}, {0x8023, false}, {0x8023, true},
                                       {0x8023, false}, {0x8023, true}, {0x8023, false}, {0x8022, true}}));
    auto seen = Received();
    // One request for the scalars, three for the rows and one that finds the end of the table.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].oids, Names({E("E.4.6.3.{1,2}.0")}));
    EXPECT_EQ(seen[1].oids, Names({E("E.4.6.3.3.1.{2-9}.0")}));
    EXPECT_EQ(seen[2].oids, Names({E("E.4.6.3.3.1.{2-9}.1")}));
}

} // namespace
