// The request framework against a simulated router: retry budgets, time-outs on the test clock,
// walks and their callbacks, the asynchronous paths under the scheduler, and error replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_handlers.h"
#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/net/mlframe.h"
#include "platform/ipx/ipx.h"
#include "platform/win/ticks.h"
#include "tests/run_command.h"
#include "tests/sim/simproc.h"

namespace {

namespace fs = std::filesystem;
using namespace framehandlers;
using ktw::sim::SimOptions;
using ktw::sim::SimProcess;

// The test clock runs five times faster than real time while the driver waits, so a silent
// router's time-outs pass quickly while the simulator (a real process) still answers in time.
constexpr DWORD kStepMs = 10;
// The clock moves at most one step per call, however long the gap: a pause of 20 ms still adds
// only 10 ms. A stalled test machine therefore cannot make a request time out in one jump.
void StepClock()
{
    static auto last = std::chrono::steady_clock::now();
    auto now = std::chrono::steady_clock::now();
    if (now - last >= std::chrono::milliseconds(2)) {
        last = now;
        ktw::AdvanceTestClock(kStepMs);
    }
}


// One simulator process serves the whole suite, while the driver, the library and the test clock
// are set up and taken down around each test. Whatever outlives a test, such as faults, records
// and the globals of frame_handlers.h, has to be reset in SetUp.
class Framework : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SimOptions o;
        // The first three names are rows .1 to .3 of kTable and the last is kScalar. The tests
        // expect exactly these values, and the walk relies on the scalar being the next object
        // after the column.
        o.routers = {R"({"name": "R1", "type": "K490-002", "sap_interval": 0, "objects": [
            {"oid": "1.3.6.1.4.1.26490.99.1.1.1", "kind": "integer", "value": 10},
            {"oid": "1.3.6.1.4.1.26490.99.1.1.2", "kind": "integer", "value": 20},
            {"oid": "1.3.6.1.4.1.26490.99.1.1.3", "kind": "integer", "value": 30},
            {"oid": "1.3.6.1.4.1.26490.99.2.0", "kind": "integer", "value": 7}]})"};
        sim = new SimProcess(o);
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(sim, nullptr);
        // Faults and records stay in the shared simulator, so those of an earlier test would
        // change the replies and the counts of this one.
        sim->ClearFaults("R1");
        sim->ClearRecord("R1");
        capture = fs::path(KTW_BINARY_DIR) / "framework-test" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder is made before the file name is appended, and an old capture is removed so
        // that packets of an earlier run are not counted.
        fs::create_directories(capture);
        capture /= "console.pcap";
        fs::remove(capture);
        ktw::SetTestClock(100000);
        ktw::ipx::SetRelinquishHook(StepClock);
        ktw::ipx::Settings s;
        s.network = 0x00000001;
        s.segmentPort = static_cast<WORD>(sim->SegmentPort());
        s.capture = capture.string();
        // The station settings are in place only while the driver starts, and are withdrawn before
        // the local s goes out of scope.
        ktw::ipx::SetStationSettings(&s);
        ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        ktw::ipx::SetStationSettings(nullptr);
        MLRegisterHandler(ML_REQ_GET, kAtomGet, GetEntry);
        MLRegisterHandler(ML_REQ_GET, kAtomWalk, WalkEntry);
        MLRegisterHandler(ML_REQ_GET, kAtomSingle, SingleGet);
        ASSERT_EQ(MLInit(ML_PROTOCOL_IPX), 0u);
        const auto& r1 = sim->StartRouters()[0];
        router = ML_ADDRESS{4, {}, {}, r1.socket, nullptr, 0, r1.serverType};
        std::memcpy(router.network, r1.network.data(), 4);
        std::memcpy(router.node, r1.node.data(), 6);
        g_seen.clear();
        g_direct.clear();
        g_stopAt = 0;
        g_getOid = kSysUpTime;
        g_getOidLength = 9;
        // Taken after MLInit, so that the library's own blocks are part of the baseline and a
        // later difference comes from the requests.
        live = MLLiveBlocks();
    }
    void TearDown() override
    {
        // The idle list holds one entry, so the expected count is 1 and not 0.
        EXPECT_EQ(g_mlTasks.count, 1) << "a task was left in the list";
        MLShutdown();
        for (u8 atom : {kAtomGet, kAtomWalk, kAtomSingle}) {
            MLRegisterHandler(ML_REQ_GET, atom, ML_GET_HANDLER{});
        }
        // Read after MLShutdown, when the library should have given everything back, and before
        // the driver itself is shut down.
        IPX_DRIVER_COUNTS c = IpxDriverCounts();
        EXPECT_EQ(c.pendingNodes, 0);
        EXPECT_EQ(c.usedSocketSlots, 0);
        IpxDriverShutdown();
        ktw::ipx::SetRelinquishHook(nullptr);
        ktw::ClearTestClock();
    }
    // The request points at the fixture's router, not at a copy. By default it is synchronous with
    // three retries, a time-out of one second and ItemCallback; tests of the single-function form
    // must replace the callback with DirectCallback.
    ML_REQUEST Request(u8 atom, void* result, u16 retries = 3, u32 timeOut = 1, u8 async = 0)
    {
        ML_REQUEST r{};
        r.requestType = ML_REQ_GET;
        r.atom = atom;
        r.community = "public";
        r.resultBuffer = result;
        r.address = &router;
        r.timeOut = timeOut;
        r.retries = retries;
        r.async = async;
        r.reserved = 1;
        r.recordCallback = ItemCallback;
        return r;
    }
    // Counts what the router received, so it measures how often the console sent, including
    // requests that got no answer.
    size_t Received(const std::string& pdu)
    {
        size_t n = 0;
        for (const auto& e : sim->Record("R1", "snmp")) {
            n += e.direction == "rx" && e.field("pdu") == pdu;
        }
        return n;
    }

    static SimProcess* sim;
    ML_ADDRESS router{};
    fs::path capture;
    long live = 0;
};
SimProcess* Framework::sim = nullptr;

TEST_F(Framework, GetReadsAnObject)
{
    g_getOid = kScalar;
    g_getOidLength = 10;
    u32 value = 0;
    ML_REQUEST r = Request(kAtomGet, &value);
    EXPECT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(Received("get"), 1u);
    EXPECT_EQ(router.socket, sim->StartRouters()[0].socket); // the caller's address is untouched
}

TEST_F(Framework, FrameworkGetSendsRetriesTimesThenTimesOut)
{
    sim->Fault("R1", R"({"kind": "silence", "service": "snmp"})");
    u32 value = 0;
    ML_REQUEST r = Request(kAtomGet, &value, 3, 1);
    DWORD start = GetTickCount();
    EXPECT_EQ(MLRequest(&r), ML_ERR_TIMEOUT);
    DWORD elapsed = GetTickCount() - start;
    // One second is 18 ticks of 55 ms: three waits of 990 ms each.
    EXPECT_GE(elapsed, 3u * 990u);
    // The upper bound allows 30 clock steps of slack: the elapsed time must lie from 2970 ms up
    // to, but not including, 3270 ms. A fourth wait of 990 ms would exceed it.
    EXPECT_LT(elapsed, 3u * 990u + 30 * kStepMs);
    EXPECT_EQ(Received("get"), 3u);

    // The console's own capture shows the same three requests.
    IpxDriverShutdown();
    // tshark prints one line per matching packet, so counting newlines counts requests. Its error
    // output is dropped; if the tool is not installed the count is 0 and the test fails.
    std::string gets = ktwtest::RunCommand("tshark -r '" + capture.string() + "' -Y 'snmp.get_request_element' -T fields -e ipx.dst.socket 2>/dev/null");
    EXPECT_EQ(std::count(gets.begin(), gets.end(), '\n'), 3) << gets;
    // TearDown reads the driver's counts and shuts it down, so it needs a running driver again.
    IpxDriverInit(4, 3, 0, 10, 5, 80);
}

// Here the retries come on top of the first send: 3 retries make 4 requests, where the framework
// form makes 3. The callback hears of the time-out once, not once per send.
TEST_F(Framework, SingleFunctionGetSendsRetriesPlusOne)
{
    sim->Fault("R1", R"({"kind": "silence", "service": "snmp"})");
    u32 value = 0;
    ML_REQUEST r = Request(kAtomSingle, &value, 3, 1);
    r.recordCallback = DirectCallback;
    EXPECT_EQ(MLRequest(&r), ML_ERR_TIMEOUT);
    EXPECT_EQ(Received("get"), 4u);
    EXPECT_EQ(g_direct, (std::vector<u32>{ML_ERR_TIMEOUT}));
}

TEST_F(Framework, NativeExchangeWithOneRetrySendsOnce)
{
    sim->Fault("R1", R"({"kind": "silence", "service": "native"})");
    u8 out[4] = {1, 2, 3, 4};
    u8 in[546] = {};
    ML_BUFFER request{sizeof out, out};
    ML_BUFFER reply{sizeof in, in};
    ML_ADDRESS before = router;
    // The last argument is the retry count, and 1 means a single send in all. The address is
    // compared byte for byte afterwards, because the call takes it by pointer and must leave it as
    // it was.
    EXPECT_EQ(MLProbeDevice(nullptr, &router, &request, &reply, 1), ML_ERR_TIMEOUT);
    EXPECT_EQ(std::memcmp(&before, &router, sizeof router), 0);
    size_t sends = 0;
    for (const auto& e : sim->Record("R1", "native")) {
        sends += e.direction == "rx";
    }
    EXPECT_EQ(sends, 1u);
}

// Five callbacks are due: three rows, the end of the list and the finish. The end is a normal
// outcome, so the request itself still returns 0.
TEST_F(Framework, SynchronousWalkReportsRowsEndAndFinish)
{
    u32 row = 0;
    ML_REQUEST r = Request(kAtomWalk, &row);
    EXPECT_EQ(MLRequest(&r), 0u);
    ASSERT_EQ(g_seen.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_seen[i].code, 0u);
        EXPECT_TRUE(g_seen[i].withRecord);
        EXPECT_EQ(g_seen[i].value, 10u * (i + 1));
    }
    EXPECT_EQ(g_seen[3].code, ML_END_OF_LIST);
    EXPECT_FALSE(g_seen[3].withRecord);
    EXPECT_EQ(g_seen[4].code, ML_TASK_DONE);
    EXPECT_FALSE(g_seen[4].withRecord);
    // Three requests bring the rows; the fourth brings the object beyond the column, which is how
    // the walk learns that it is over.
    EXPECT_EQ(Received("getnext"), 4u);
    EXPECT_EQ(MLLiveBlocks(), live);
}

TEST_F(Framework, CallbackThatStopsTheWalkEndsItAtOnce)
{
    g_stopAt = 1;
    u32 row = 0;
    ML_REQUEST r = Request(kAtomWalk, &row);
    // A walk the callback stopped is not reported as a completed walk.
    EXPECT_EQ(MLRequest(&r), ML_ERR_CANCELLED);
    // Neither the end of the list nor ML_TASK_DONE is reported after the stop, and no request for
    // row .2 goes out.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(Received("getnext"), 1u);
    EXPECT_EQ(MLLiveBlocks(), live);
}

// MLRequest returns while the walk is still under way and the poll requests carry it on. The row
// buffer and the id must stay alive until the task has gone.
TEST_F(Framework, AsynchronousWalkCompletesUnderTheScheduler)
{
    u32 row = 0;
    u16 id = 0;
    ML_REQUEST r = Request(kAtomWalk, &row, 3, 1, 1);
    r.taskIdOut = &id;
    EXPECT_EQ(MLRequest(&r), ML_MORE_DATA);
    ASSERT_NE(MLFindTask(id), nullptr);
    ML_REQUEST poll{};
    poll.requestType = ML_REQ_POLL;
    poll.stepCount = 1;
    // The task leaving the list marks the end of the walk. The bound of 20000 rounds turns a walk
    // that never finishes into a failure instead of a hang.
    for (int i = 0; i < 20000 && MLFindTask(id); ++i) {
        EXPECT_EQ(MLRequest(&poll), 0u);
        IpxPoll(5); // somebody else polling the driver loses no completion
    }
    EXPECT_EQ(MLFindTask(id), nullptr);
    std::vector<u32> rows;
    bool sawEnd = false;
    for (const Seen& s : g_seen) {
        if (s.withRecord) {
            // Rows of an asynchronous walk arrive with ML_MORE_DATA, where the synchronous walk
            // reports them with 0.
            EXPECT_EQ(s.code, ML_MORE_DATA);
            rows.push_back(s.value);
        }
        sawEnd |= s.code == ML_END_OF_LIST;
    }
    EXPECT_EQ(rows, (std::vector<u32>{10, 20, 30}));
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(g_seen.back().code, ML_TASK_DONE);
}

TEST_F(Framework, AsynchronousSingleFunctionGetKeepsACompletionPickedUpElsewhere)
{
    u32 value = 0;
    u16 id = 0;
    ML_REQUEST r = Request(kAtomSingle, &value, 3, 1, 1);
    r.taskIdOut = &id;
    r.recordCallback = DirectCallback;
    // Unlike the framework walk, this form returns 0 when the request has been started
    // asynchronously, because SingleGet returns 0 right after the send.
    EXPECT_EQ(MLRequest(&r), 0u);
    ASSERT_NE(MLFindTask(id), nullptr);
    // Another poller takes the completion before the task's next step.
    for (int i = 0; i < 20000 && g_singleWord == ML_REPLY_WAITING; ++i) {
        IpxPoll(5);
    }
    // The completion has stored its status although the task has not been stepped since the send.
    // The next step must take the result from this word, since no second completion will come.
    ASSERT_EQ(g_singleWord, 0u);
    ML_REQUEST poll{};
    poll.requestType = ML_REQ_POLL;
    poll.stepCount = 1;
    // Ten rounds are enough because the reply is already in; nothing here waits for the network.
    for (int i = 0; i < 10 && MLFindTask(id); ++i) {
        MLRequest(&poll);
    }
    EXPECT_EQ(MLFindTask(id), nullptr);
    EXPECT_EQ(g_direct, (std::vector<u32>{0}));
    // A second get would mean that the task missed the stored completion and sent again.
    EXPECT_EQ(Received("get"), 1u);
}

TEST_F(Framework, ErrorRepliesMapToFailures)
{
    // Four statuses share two outcomes with their neighbours or have their own: 2, 16 and 26 map
    // to distinct errors, while 18, 33 and 0x7FF0 all end as the general error. Both handler forms
    // must agree on each.
    struct Case {
        u32 status;
        u32 want;
    } cases[] = {{2, ML_ERR_SNMP_NO_SUCH_NAME}, {16, ML_ERR_SNMP_AUTH},     {18, ML_ERR_SNMP_GEN_ERR},
                 {26, ML_ERR_SNMP_AUTH2},       {33, ML_ERR_SNMP_GEN_ERR}, {0x7FF0, ML_ERR_SNMP_GEN_ERR}};
    for (const Case& c : cases) {
        // Clears the previous case's fault, so that just one error status is in force.
        sim->ClearFaults("R1");
        sim->Fault("R1", R"({"kind": "error_status", "service": "snmp", "status": )" + std::to_string(c.status) + "}");
        u32 value = 0;
        ML_REQUEST r = Request(kAtomGet, &value);
        EXPECT_EQ(MLRequest(&r), c.want) << "error-status " << c.status;
        r.atom = kAtomSingle;
        r.recordCallback = DirectCallback;
        EXPECT_EQ(MLRequest(&r), c.want) << "error-status " << c.status << " (single function)";
    }
}

// The long reply comes first so that a receive buffer used again could still hold its bytes. The
// short one must be judged by its own length of 30 and not be completed from what was left behind.
TEST_F(Framework, TruncatedReplyAfterALongOneIsABadReply)
{
    g_getOid = kSysDescr;
    u32 value = 0;
    ML_REQUEST r = Request(kAtomGet, &value);
    // Only success matters here: sysDescr is a string, so the number stored in value means nothing
    // and is not checked.
    ASSERT_EQ(MLRequest(&r), 0u);
    sim->Fault("R1", R"({"kind": "truncate", "service": "snmp", "length": 30})");
    EXPECT_EQ(MLRequest(&r), ML_ERR_SNMP);
    r.atom = kAtomSingle;
    r.recordCallback = DirectCallback;
    EXPECT_EQ(MLRequest(&r), ML_ERR_SNMP);
}

TEST_F(Framework, RepliesWithAnotherRequestIdAreIgnored)
{
    sim->Fault("R1", R"({"kind": "wrong_request_id", "service": "snmp", "count": 1})");
    u32 value = 0;
    ML_REQUEST r = Request(kAtomGet, &value);
    EXPECT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(Received("get"), 2u); // the first reply was dropped like a lost one
    // Starts the count afresh, so that the 3 below covers the second request alone.
    sim->ClearRecord("R1");
    // Without a count the fault stays on for each reply, so all three sends go unanswered as far
    // as the client can tell and the request times out.
    sim->Fault("R1", R"({"kind": "wrong_request_id", "service": "snmp"})");
    EXPECT_EQ(MLRequest(&r), ML_ERR_TIMEOUT);
    EXPECT_EQ(Received("get"), 3u);
}

} // namespace
