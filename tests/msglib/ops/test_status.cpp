// Device status block of second-generation and first-generation routers against the simulator:
// the objects asked for in order, the record field by field, ends, stops and bad replies.
#include <string>
#include <vector>

#include "async_run.h"
#include "ops_fixture.h"

namespace {

using namespace opstest;

// The codes Collect has been given, in call order. Tests compare the whole list, so an extra,
// missing or misplaced callback fails them.
std::vector<u32> g_codes;
// One-based number of the port at which Collect asks for a stop; 0 lets the read run to its end.
u32 g_stopAt = 0;
// Record callback of the status reads. It returns 1 to stop the read and 0 to go on.
u32 Collect(u32 code, void* record)
{
    // The code is stored before the stop is decided, so the call that stops the read is in the
    // list as well.
    g_codes.push_back(code);
    auto* b = static_cast<DeviceStatusBlock*>(record);
    // A row is reported before it is counted, hence the + 1: with g_stopAt 2, the call for the
    // second port sees portCount 1, and 1 + 1 matches. The final ML_END_OF_LIST call can't stop
    // anything.
    return (g_stopAt && code == ML_MORE_DATA && b->portCount + 1 == g_stopAt) ? 1 : 0;
}

class Status : public Ops {
protected:
    // The two globals outlive a test, so they are reset here; a g_stopAt left at 2 would cut short
    // the reads of the next test that uses Collect.
    void SetUp() override
    {
        Ops::SetUp();
        g_codes.clear();
        g_stopAt = 0;
    }
};

// Pins the order and grouping of the objects on the wire, then the record decoded from them.
TEST_F(Status, SecondGenerationReadAsksTheHeaderThenProtocolsThenPortsAndSessions)
{
    ML_ADDRESS a = Address("R2");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_STATUS, &a, &b);
    r.recordCallback = Collect;
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);

    auto reqs = Requests("R2");
    // One header request, five for the protocol rows (instances 0 to 4) and five for ports with
    // sessions make 11. Each walk needs one request more than it has rows, because only the
    // request after the last row shows the end.
    ASSERT_EQ(reqs.size(), 11u);
    EXPECT_EQ(reqs[0], Es({"E.1.11.11.0", "E.1.7.1.0", "E.1.7.2.0", "E.1.7.3.0", "E.1.9.3.0", "E.1.9.2.0",
                           "1.3.6.1.2.1.1.3.0", "E.1.8.2.0", "E.1.8.1.0"}));
    EXPECT_EQ(reqs[1], Es({"E.1.10.1.1.1.0", "E.1.10.1.1.2.0", "E.1.10.1.1.3.0", "E.1.10.1.1.4.0"}));
    EXPECT_EQ(reqs[5], Es({"E.1.10.1.1.1.4", "E.1.10.1.1.2.4", "E.1.10.1.1.3.4", "E.1.10.1.1.4.4"}));
    // Two port columns and one session column travel in one request, but each table keeps its own
    // instance.
    EXPECT_EQ(reqs[6], Es({"E.1.12.1.1.2.0", "E.1.12.1.1.3.0", "E.1.14.1.1.2.0"}));
    // The session walk goes on from the instance returned: port 3's session follows port 1's.
    EXPECT_EQ(reqs[7], Es({"E.1.12.1.1.2.1", "E.1.12.1.1.3.1", "E.1.14.1.1.2.1"}));
    // The two instances part here: the ports go on from 2, while the session column already stands
    // at 3, since port 2 has no session.
    EXPECT_EQ(reqs[8], Es({"E.1.12.1.1.2.2", "E.1.12.1.1.3.2", "E.1.14.1.1.2.3"}));
    // The port columns have moved on to 4, but the session column stays at 3 because no later
    // session was found.
    EXPECT_EQ(reqs[10], Es({"E.1.12.1.1.2.4", "E.1.12.1.1.3.4", "E.1.14.1.1.2.3"}));

    EXPECT_STREQ(b.name, "R2");
    EXPECT_EQ(b.mode, 0x44u);
    EXPECT_EQ(b.digest[0], 0);
    EXPECT_EQ(std::vector<u8>(b.imageVersion, b.imageVersion + 4), (std::vector<u8>{2, 1, '.', 3}));
    EXPECT_EQ(std::vector<u8>(b.romVersion, b.romVersion + 4), (std::vector<u8>{1, 4, 'b', 2}));
    EXPECT_EQ(std::vector<u8>(b.hardwareVersion, b.hardwareVersion + 4), (std::vector<u8>{3, 0, 0, ' '}));
    EXPECT_EQ(b.deviceTime, 800000000u);
    EXPECT_EQ(b.gmtOffset, 3600);
    // 0x1C is 4 + 8 + 16, that is bits 2, 3 and 4; the first-generation read below expects bit 2
    // alone.
    EXPECT_EQ(b.protocolFlags, 0x1Cu); // IPX (3) and NetBEUI (4) rows with a service
    EXPECT_EQ(b.functionFlags, 0x19u);
    EXPECT_EQ(b.freeMemory, 1048576u);
    EXPECT_EQ(b.totalMemory, 4194304u);
    // An assert, not an expect: the loop below reads four ports and would compare unfilled ones if
    // fewer had been counted.
    ASSERT_EQ(b.portCount, 4u);
    const char* names[] = {"Port 1", "Port 2", "Port 3", "Port 4"};
    const char* users[] = {"alice", "", "bob", ""};
    const u32 states[] = {4, 3, 4, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(b.ports[i].portName, names[i]);
        EXPECT_STREQ(b.ports[i].userName, users[i]);
        // The unary plus makes a temporary copy. The macro takes its arguments by reference, and a
        // reference can't be bound to a packed field.
        EXPECT_EQ(+b.ports[i].state, states[i]);
    }
    // One call for each of the four ports and one for the end; a synchronous read makes no call
    // for the header.
    EXPECT_EQ(g_codes, (std::vector<u32>{ML_MORE_DATA, ML_MORE_DATA, ML_MORE_DATA, ML_MORE_DATA, ML_END_OF_LIST}));
    // The count of live blocks must be back at the fixture's figure, so a block kept by the read
    // shows up here.
    EXPECT_EQ(MLLiveBlocks(), live);
}

// The stopped row's data is already in the block, in ports[1], though portCount is still 1. A
// caller has to go by portCount, not by which entries look filled.
TEST_F(Status, ACallbackThatStopsAtARowEndsWithMoreDataAndLeavesTheRowUncounted)
{
    ML_ADDRESS a = Address("RP");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_STATUS, &a, &b);
    r.recordCallback = Collect;
    g_stopAt = 2;
    EXPECT_EQ(MLRequest(&r), ML_MORE_DATA);
    EXPECT_EQ(b.portCount, 1u);
    EXPECT_STREQ(b.ports[1].portName, "Port 2");
}

// A full block is a normal end, not an error: the result is the same ML_END_OF_LIST as for the
// four ports of R2. No callback is set, so the read must also work without one.
TEST_F(Status, EightPortsFillTheBlockAndTheWalkStopsThere)
{
    ML_ADDRESS a = Address("RP");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_STATUS, &a, &b);
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    EXPECT_EQ(b.portCount, 8u);
    EXPECT_STREQ(b.ports[7].portName, "Port 8");
}

// Each fault spoils a reply in another way, and the result tells which check caught it.
TEST_F(Status, BadRepliesEndTheRead)
{
    struct Case {
        const char* fault;
        // An SNMP error status comes back added to 0x8010: status 2 gives 0x8012, just as status 3
        // gives 0x8013 in the user table tests.
        u32 result;
    } cases[] = {
        {R"({"kind": "rename", "service": "snmp", "pdu": "get"})", ML_ERR_BAD_VARIABLE},
        {R"({"kind": "fewer_bindings", "service": "snmp", "pdu": "get"})", ML_ERR_SNMP},
        {R"({"kind": "error_status", "service": "snmp", "status": 2})", 0x8012},
        {R"({"kind": "repeat_getnext", "service": "snmp", "pdu": "getnext"})", ML_ERR_BAD_VARIABLE},
    };
    ML_ADDRESS a = Address("R2");
    for (const Case& c : cases) {
        // Faults stay set until cleared, so without this a case would also meet the fault of the
        // one before.
        sim->ClearFaults("R2");
        sim->Fault("R2", c.fault);
        DeviceStatusBlock b{};
        ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_STATUS, &a, &b);
        EXPECT_EQ(MLRequest(&r), c.result) << c.fault;
    }
    // Checked after all four failures, since a read that breaks off half way must give back its
    // blocks too.
    EXPECT_EQ(MLLiveBlocks(), live);
}

// Seven requests: the mode, the header, and five for the ports, at instances 0 to 4, the last of
// which finds the end.
TEST_F(Status, FirstGenerationReadTakesTheModeThenTheHeaderAndEachColumnOnItsOwn)
{
    ML_ADDRESS a = Address("R1");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_TABLE, &a, &b);
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    auto reqs = Requests("R1");
    ASSERT_EQ(reqs.size(), 7u);
    EXPECT_EQ(reqs[0], Es({"E.1.3.1.1.0"}));
    EXPECT_EQ(reqs[1], Es({"E.1.5.3.0", "E.2.2.1.2.0", "E.1.3.2.1.0", "E.1.3.2.2.0", "E.1.3.2.3.0", "E.1.3.4.1.0",
                           "E.1.3.4.2.0", "E.1.3.5.0", "E.1.3.6.0", "E.1.3.7.0", "E.1.3.3.2.0", "E.1.3.3.1.0"}));
    // All three port columns move on with one shared instance here; there is no separate session
    // table as in the second-generation read.
    EXPECT_EQ(reqs[2], Es({"E.2.2.1.1.1.1.0", "E.2.2.1.1.1.4.0", "E.2.2.1.1.1.5.0"}));
    EXPECT_EQ(reqs[6], Es({"E.2.2.1.1.1.1.4", "E.2.2.1.1.1.4.4", "E.2.2.1.1.1.5.4"}));
    EXPECT_STREQ(b.name, "R1");
    EXPECT_EQ(b.mode, 4u);
    EXPECT_EQ(std::vector<u8>(b.imageVersion, b.imageVersion + 4), (std::vector<u8>{2, 1, '.', 3}));
    EXPECT_EQ(std::vector<u8>(b.romVersion, b.romVersion + 4), (std::vector<u8>{1, 4, 'b', 2}));
    EXPECT_EQ(b.protocolFlags, 4u);
    EXPECT_EQ(b.functionFlags, 0xDu);
    ASSERT_EQ(b.portCount, 4u);
    EXPECT_STREQ(b.ports[0].userName, "alice");
    // Port 1 is in state 3 here and in state 4 on R2, so state values can't be compared across the
    // two generations.
    EXPECT_EQ(+b.ports[0].state, 3u); // a packed field: compared as a value
    EXPECT_STREQ(b.ports[3].portName, "Port 4");
}

TEST_F(Status, AdminDigestReadGivesZerosForAnEmptyDigest)
{
    ML_ADDRESS a = Address("R1");
    AdminDigestRecord d{};
    // Filled with 0xEE so that the zeros expected below can only come from the read, not from the
    // record's initial value.
    std::memset(d.digest, 0xEE, sizeof d.digest);
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_ADMIN_DIGEST, &a, &d);
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    // The digest object is the second request and travels alone, while the port table read above
    // asks for it as the first of twelve header objects.
    EXPECT_EQ(Requests("R1")[1], Es({"E.1.5.3.0"}));
    EXPECT_EQ(std::vector<u8>(d.digest, d.digest + 28), std::vector<u8>(28, 0));
    EXPECT_EQ(d.mode, 4u);
    EXPECT_EQ(d.portCount, 4u);
    EXPECT_STREQ(d.ports[2].userName, "bob");
}

// In a set the block is used differently from a read: portCount is the number of the port to
// change, and ports[0] carries the new state whichever port that is.
TEST_F(Status, PortResetsSetTheStateOfThePortNamed)
{
    struct Case {
        const char* router;
        u8 atom;
        u32 state;
        const char* object;
    } cases[] = {
        {"R2", ATOM_PORT_STATUS, 2, "E.1.12.1.1.3.3"},
        {"R1", ATOM_PORT_TABLE, 0, "E.2.2.1.1.1.4.3"},
    };
    for (const Case& c : cases) {
        ML_ADDRESS a = Address(c.router);
        DeviceStatusBlock b{};
        // Port 3 becomes the instance, the last part of the object expected for either router.
        b.portCount = 3;
        b.ports[0].state = c.state;
        ML_REQUEST r = Request(ML_REQ_SET, c.atom, &a, nullptr, &b);
        EXPECT_EQ(MLRequest(&r), 0u) << c.router;
        auto sets = sim->Record(c.router, "snmp");
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets[sets.size() - 2].field("oids"), E(c.object));
        // The request is checked for what was sent, and the simulator below for what it then
        // holds; a set that was sent but refused would pass only the first.
        EXPECT_EQ(sets[sets.size() - 2].field("vals"), "integer:" + std::to_string(c.state));
        EXPECT_EQ(sim->Get(c.router, E(c.object)), "integer " + std::to_string(c.state));
    }
}

// The request's own retries is 1, yet three sets reach the router: the repeats are the driver's,
// made below the request.
TEST_F(Status, AnUnansweredResetEndsAfterTheDriversThreeSends)
{
    sim->Fault("R2", R"({"kind": "silence", "service": "snmp"})");
    ML_ADDRESS a = Address("R2");
    DeviceStatusBlock b{};
    b.portCount = 1;
    b.ports[0].state = 2;
    ML_REQUEST r = Request(ML_REQ_SET, ATOM_PORT_STATUS, &a, nullptr, &b);
    r.retries = 1;
    EXPECT_EQ(MLRequest(&r), ML_ERR_COMMS);
    EXPECT_EQ(Requests("R2", "set").size(), 3u);
}

} // namespace

namespace {

using namespace opstest;

// The call itself returns 0, and the outcome arrives as the last callback code. There are five
// ML_MORE_DATA codes instead of four because the header is reported before the four ports.
TEST_F(Status, AnAsynchronousReadRunsUnderTheSchedulerAndReportsTheHeaderToo)
{
    ML_ADDRESS a = Address("R2");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_STATUS, &a, &b);
    r.recordCallback = Collect;
    EXPECT_EQ(opsasync::RunAsync(r), 0u);
    EXPECT_EQ(g_codes, (std::vector<u32>{ML_MORE_DATA, ML_MORE_DATA, ML_MORE_DATA, ML_MORE_DATA, ML_MORE_DATA,
                                         ML_END_OF_LIST}));
    EXPECT_EQ(b.portCount, 4u);
    EXPECT_STREQ(b.ports[2].userName, "bob");
}

} // namespace

namespace {

using namespace opstest;

// Instance 9 lies beyond the eight ports, so the session found there matches no row. After port
// 3's session the walk keeps meeting it and must neither store its user nor move its instance past
// 3.
TEST_F(Status, ASessionOfNoPortChangesNoRecordAndKeepsTheSessionInstance)
{
    sim->SetObject("RP", E("E.1.14.1.1.2.9"), "octets", "ghost");
    ML_ADDRESS a = Address("RP");
    DeviceStatusBlock b{};
    ML_REQUEST r = Request(ML_REQ_GET, ATOM_PORT_STATUS, &a, &b);
    EXPECT_EQ(MLRequest(&r), ML_END_OF_LIST);
    // Other tests read RP as well, so the extra session is taken out again before the checks.
    sim->Command("remove-object RP " + E("E.1.14.1.1.2.9"));
    auto reqs = Requests("RP");
    // The last binding of the last request is the session column: still 3, not 9.
    EXPECT_EQ(reqs.back().back(), E("E.1.14.1.1.2.3"));
    EXPECT_EQ(b.portCount, 8u);
    for (const auto& p : b.ports) {
        EXPECT_STRNE(p.userName, "ghost");
    }
    EXPECT_STREQ(b.ports[2].userName, "bob");
}

} // namespace
