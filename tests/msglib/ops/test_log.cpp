// The activity log's read and clear, the serial ports and the maker's groups against the router
// simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/records_stats.h"
#include "async_run.h"
#include "sim_rig.h"

namespace {

using namespace opsrig;

// One call of the callback. The log part stays zero when no record came or when g_copy is off.
struct Delivery {
    u32 code;
    bool record;
    ActivityRecord log;
};
std::vector<Delivery> g_seen;
// With 0 no delivery matches, because the list already holds at least one entry when Collect
// compares.
int g_stopAt = 0; // answer 1 to this delivery (1-based)
// Must be false for pages with other record types: Collect copies the full size of an
// ActivityRecord and could read past the end of a smaller record.
bool g_copy = true; // the records are activity records

// The delivery is stored before the count is compared, so the one that stops the read is itself in
// g_seen. The record is copied at once, so a later entry cannot change what was seen.
u32 Collect(u32 code, void* record)
{
    Delivery d{code, record != nullptr, {}};
    if (record && g_copy) {
        std::memcpy(&d.log, record, sizeof d.log);
    }
    g_seen.push_back(d);
    return static_cast<int>(g_seen.size()) == g_stopAt ? 1 : 0;
}

// Builds a JSON array whose keys are column numbers. Row i carries i in its number, time and
// message, so row 2 has time 820000002 and "Entry 2", and a mixed-up row shows. With n = 0 the
// result is an empty array.
std::string Rows(int n)
{
    std::string rows;
    for (int i = 1; i <= n; ++i) {
        rows += (i > 1 ? ", " : "") + std::string(R"({"1": )") + std::to_string(i) + R"(, "2": 6, "3": 12, "4": )" +
                std::to_string(820000000 + i) + R"(, "5": 50, "6": "Entry )" + std::to_string(i) +
                R"(", "7": "Port 2", "8": "USER2"})";
    }
    return "[" + rows + "]";
}

class Log : public SimRig {
protected:
    static void SetUpTestSuite()
    {
        Start({R"({"name": "L1", "type": "K490-002", "sap_interval": 0})"});
    }
    void SetUp() override
    {
        SimRig::SetUp();
        g_seen.clear();
        g_stopAt = 0;
        g_copy = true;
    }
    // The count is inserted as raw JSON, so it can be a group or null. It is independent of the
    // number of rows, which lets a test announce more or fewer entries than exist.
    void SetLog(const std::string& count, int rows)
    {
        sim->Set("L1", R"({"tables": {"log": )" + count + R"(, "log_entries": )" + Rows(rows) + "}}");
    }
    // The retry count is a parameter so that a test can match it to the number of dropped packets.
    u32 Read(u16 retries = 3)
    {
        ActivityRecord rec{};
        ML_REQUEST r = Request(ML_REQ_GET, ATOM_ACTIVITY_LOG, &rec);
        r.recordCallback = Collect;
        r.retries = retries;
        return MLRequest(&r);
    }
    // Folds code and record presence into one number, so that a whole run compares as one list: an
    // end without a record, 0x8022, becomes 0x18022.
    std::vector<u32> Codes()
    {
        std::vector<u32> c;
        for (const auto& d : g_seen) {
            c.push_back(d.record ? d.code : d.code | 0x10000u); // high bit: no record
        }
        return c;
    }
};

TEST_F(Log, ReadAsksTheCountThenEachRowByGetNextAndGet)
{
    SetLog(R"({"count": 2})", 2);
    EXPECT_EQ(Read(), ML_END_OF_LIST);
    auto seen = Received();
    // One Get for the count, a GetNext and a Get for each of the two rows, and a last GetNext that
    // finds the end: 1 + 2 * 2 + 1.
    ASSERT_EQ(seen.size(), 6u);
    const std::vector<std::pair<std::string, std::vector<std::string>>> want = {
        {"get", {E("E.1.6.1.0")}},
        {"getnext", {E("E.1.6.3.1.1")}},
        {"get", Names({E("E.1.6.3.1.{1-8}.1")})},
        {"getnext", {E("E.1.6.3.1.1.1")}},
        {"get", Names({E("E.1.6.3.1.{1-8}.2")})},
        {"getnext", {E("E.1.6.3.1.1.2")}},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].pdu, want[i].first) << i;
        EXPECT_EQ(seen[i].oids, want[i].second) << i;
    }
    ASSERT_EQ(Codes(), (std::vector<u32>{0x8023, 0x8023, 0x8023, 0x18022}));
    // Index 0 is the delivery of the count, so index 2 is the second entry. Entries repeat the
    // announced count beside their own number.
    const ActivityRecord& e = g_seen[2].log;
    EXPECT_EQ(+e.entryCount, 2u);
    EXPECT_EQ(+e.entryNumber, 2u);
    EXPECT_EQ(+e.priority, 6u);
    EXPECT_EQ(+e.logClass, 12u);
    EXPECT_EQ(+e.timeStamp, 820000002u);
    EXPECT_EQ(+e.column5, 50u);
    EXPECT_STREQ(e.message, "Entry 2");
    EXPECT_STREQ(e.port, "Port 2");
    EXPECT_STREQ(e.user, "USER2");
}

TEST_F(Log, CountsRowsAndCallbackAnswers)
{
    // The count only decides whether rows are walked; the table decides how many arrive. Count 1
    // with three rows gives the count, three entries and the end. The two stops differ in result:
    // 0x8023 at the count, 0x8028 at a row.
    struct Case {
        const char* log;  // the count group, or null for no log
        int rows;
        int stopAt;
        std::vector<u32> codes; // 0x1xxxx: delivered without a record
        u32 result;
        u32 firstCount;
    } cases[] = {
        {R"({"count": 0})", 2, 0, {0x8022}, 0x8022, 0},                      // empty: no GetNext
        {R"({"count": 3})", 2, 0, {0x8023, 0x8023, 0x8023, 0x18022}, 0x8022, 3}, // fewer than announced
        {R"({"count": 1})", 3, 0, {0x8023, 0x8023, 0x8023, 0x8023, 0x18022}, 0x8022, 1},
        {R"({"count": 65536})", 1, 0, {0x8022}, 0x8022, 65536},             // low 16 bits 0
        {"null", 0, 0, {0x18012}, 0x8012, 0},                                 // no log kept
        {R"({"count": 2})", 2, 1, {0x8023}, 0x8023, 2},                       // stop at the count
        {R"({"count": 2})", 2, 2, {0x8023, 0x8023}, 0x8028, 2},               // stop at a row
    };
    for (const Case& c : cases) {
        SetLog(c.log, c.rows);
        g_seen.clear();
        g_stopAt = c.stopAt;
        EXPECT_EQ(Read(), c.result) << c.log << " " << c.rows;
        EXPECT_EQ(Codes(), c.codes) << c.log << " " << c.rows;
        if (!g_seen.empty() && g_seen[0].record) {
            // The record keeps the full count even where only its low 16 bits are tested: 65536 is
            // delivered although the log is then treated as empty.
            EXPECT_EQ(+g_seen[0].log.entryCount, c.firstCount);
        }
        bool walked = false;
        for (const auto& s : Received()) {
            walked = walked || s.pdu == "getnext";
        }
        // A GetNext may appear only if the read went past the count; an empty log, no log or a
        // stop at the count must send none.
        EXPECT_EQ(walked, c.codes.size() > 1 && c.stopAt != 1) << c.log;
    }
}

TEST_F(Log, RetriesAreOneBudgetForTheWholeRead)
{
    SetLog(R"({"count": 2})", 2);
    // The count's reply is let through, then four packets are dropped: the first GetNext and its
    // three retries. That uses up the budget and the read times out.
    sim->Fault("L1", R"({"kind": "drop", "service": "snmp", "skip": 1, "count": 4})");
    EXPECT_EQ(Read(3), 0x8021u);
    EXPECT_EQ(Codes(), (std::vector<u32>{0x8023})); // a row phase's time-out calls no callback
    sim->ClearFaults("L1");
    // With three drops the last retry is answered, and the rest of the read needs no more.
    sim->Fault("L1", R"({"kind": "drop", "service": "snmp", "skip": 1, "count": 3})");
    g_seen.clear();
    EXPECT_EQ(Read(3), ML_END_OF_LIST);
}

TEST_F(Log, RenamedOrRepeatedNamesEndTheRead)
{
    SetLog(R"({"count": 2})", 2);
    sim->Fault("L1", R"({"kind": "repeat_getnext", "service": "snmp", "pdu": "getnext"})");
    EXPECT_EQ(Read(), ML_ERR_BAD_VARIABLE);
    sim->ClearFaults("L1");
    // The first Get of a read asks for the count, so this renamed reply fails the read before any
    // row.
    sim->Fault("L1", R"({"kind": "rename", "service": "snmp", "pdu": "get", "count": 1})");
    EXPECT_EQ(Read(), ML_ERR_BAD_VARIABLE);
}

TEST_F(Log, AnAsynchronousReadDeliversWhatTheSynchronousOneDoes)
{
    SetLog(R"({"count": 3})", 3);
    ASSERT_EQ(Read(), ML_END_OF_LIST);
    const std::vector<Delivery> sync = g_seen;
    g_seen.clear();
    // The request points at this record, so it must outlive the whole asynchronous run.
    ActivityRecord rec{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_ACTIVITY_LOG, &rec);
    r.recordCallback = Collect;
    EXPECT_EQ(opsasync::RunAsync(r), 0u);
    ASSERT_EQ(g_seen.size(), sync.size());
    EXPECT_EQ(sync.size(), 5u); // the count, three entries, the end
    for (std::size_t i = 0; i < sync.size(); ++i) {
        EXPECT_EQ(g_seen[i].code, sync[i].code) << i;
        EXPECT_EQ(g_seen[i].record, sync[i].record) << i;
        // Collect zeroes the log part before copying, so even deliveries without a record compare
        // equal byte for byte.
        EXPECT_EQ(std::memcmp(&g_seen[i].log, &sync[i].log, sizeof(ActivityRecord)), 0) << i;
    }
    Received();
}

TEST_F(Log, ClearSetsTheClearObjectWithRequestIdZero)
{
    SetLog(R"({"count": 2})", 2);
    ML_REQUEST r = Request(ML_REQ_DELETE_ENTRY, ATOM_ACTIVITY_LOG, nullptr);
    EXPECT_EQ(MLRequest(&r), 0u);
    auto seen = Received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "set");
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_EQ(seen[0].oids, (std::vector<std::string>{E("E.1.6.5.0")}));
    // The simulator's own count confirms that the set took effect, beyond the reply being
    // accepted.
    EXPECT_EQ(sim->Get("L1", E("E.1.6.1.0")), "integer 0");
    // A device error, an unreadable reply and silence each have their own code. Silence gives
    // 0x800F here, while a read that times out gives 0x8021.
    struct Case {
        const char* fault;
        u32 result;
    } cases[] = {
        {R"({"kind": "error_status", "service": "snmp", "status": 4, "index": 1})", 0x8014},
        // a reply that does not decode is a bad reply, not a lost one
        {R"({"kind": "malformed", "service": "snmp", "mode": "garbage"})", 0x8010},
        {R"({"kind": "malformed", "service": "snmp", "mode": "tag"})", 0x8010},
        {R"({"kind": "truncate", "service": "snmp", "length": 20})", 0x8010},
        {R"({"kind": "drop", "service": "snmp"})", 0x800F},
    };
    for (const Case& c : cases) {
        // Earlier faults are removed so that each case meets only its own.
        sim->ClearFaults("L1");
        sim->Fault("L1", c.fault);
        EXPECT_EQ(MLRequest(&r), c.result) << c.fault;
    }
}

TEST_F(Log, SerialPortsAndTheMakersGroups)
{
    g_copy = false;
    Rs232PortRecord ports{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_RS232, &ports);
    EXPECT_EQ(MLRequest(&r), 0u);
    // This atom asks for the number of ports only, in one request, and so leaves the port index at
    // 0.
    EXPECT_EQ(+ports.portCount, 4u);
    EXPECT_EQ(+ports.portIndex, 0u);
    EXPECT_EQ(Received()[0].oids, (std::vector<std::string>{"1.3.6.1.2.1.10.33.1.0"}));

    r = Request(ML_REQ_GET, ATOM_RS232_ALT, &ports);
    r.recordCallback = Collect;
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    // The count, four ports, and the end without a record.
    EXPECT_EQ(Codes(), (std::vector<u32>{0x8023, 0x8023, 0x8023, 0x8023, 0x8023, 0x18022}));
    // The caller's buffer is reused for each port and still holds the last one after the end: port
    // 4, at 4 * 9600 = 38400.
    EXPECT_EQ(+ports.portIndex, 4u);
    EXPECT_EQ(+ports.inSpeed, 4u * 9600);
    auto seen = Received();
    EXPECT_EQ(seen[1].oids, (std::vector<std::string>{"1.3.6.1.2.1.10.33.2.1.1.0"}));
    EXPECT_EQ(seen[2].oids, Names({"1.3.6.1.2.1.10.33.2.1.{1-6}.1"}));

    Ent211Record ent{};
    g_seen.clear();
    r = Request(ML_REQ_GET, ATOM_ENT_2_1_1, &ent);
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    EXPECT_EQ(+ent.scalar3, 2113u);
    // Without a callback the walk still runs to the end, and the buffer keeps the last row, number
    // 2.
    EXPECT_EQ(+ent.column1, 2u);
    EXPECT_STREQ(ent.column3, "Entry 2");
    EXPECT_EQ(+ent.column7, 72u);
    Received();

    char text[546];
    r = Request(ML_REQ_GET, ATOM_ENT_1_12_2, text);
    r.recordCallback = Collect;
    g_seen.clear();
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    EXPECT_STREQ(text, "Line 4");
    // Four lines and the end; unlike the serial ports, no count is delivered first.
    EXPECT_EQ(Codes(), (std::vector<u32>{0x8023, 0x8023, 0x8023, 0x8023, 0x18022}));
    seen = Received();
    EXPECT_EQ(seen[0].oids, (std::vector<std::string>{E("E.1.12.2.1.1.0")}));
    EXPECT_EQ(seen[1].oids, (std::vector<std::string>{E("E.1.12.2.1.1.1")}));
}

} // namespace
