// IPX driver: time-outs, next hop, exchanges, listeners, polled requests, pending-list order.
#include <vector>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "test_ipxdrv_fixture.h"

using namespace ipxdrvtest;
using ipxtest::Responder;

namespace {

using IpxDriver = DriverTest;

// Responder callbacks fill reply and return true to have it sent; returning false leaves the
// request unanswered, which the tests below use to bring about repeats and time-outs.
bool Echo(const std::vector<BYTE>& req, std::vector<BYTE>& reply)
{
    reply = req;
    return true;
}

// Countdown shared by CancelCheck; a test sets it just before the call it wants to cancel.
int g_cancelAfter = 0;
// Counts down before comparing: with g_cancelAfter = 5 the first four calls answer 0 and the fifth
// answers 1. Later calls go on answering 1, because the counter keeps falling below zero.
int CancelCheck() { return --g_cancelAfter <= 0 ? 1 : 0; }

// One callback as Record saw it. The data is copied out because a listener's buffer is filled
// again by later packets, so looking at it after the poll could show the wrong one.
struct Report {
    IPX_REQUEST_BLOCK* block;
    u32 result;
    std::vector<u8> data;
};
std::vector<Report> g_reports;
u32 g_answer = 0;
// Completion callback for listeners and requests. It logs the call and returns g_answer: 0 keeps a
// persistent listener, 1 has it removed. The length at header offset 2 is big-endian and includes
// the 30-byte IPX header, so a two-byte datagram reads 32 and yields two bytes.
u32 Record(u32 result, IPX_REQUEST_BLOCK* b)
{
    u16 len = MLGetBE16(b->header + 2);
    Report r{b, result, {}};
    // A failed completion is logged with empty data. The length test keeps len - 30 from going
    // negative when the header holds no received packet.
    if (result == 0 && b->buffer && len >= 30) {
        const u8* d = static_cast<const u8*>(b->buffer);
        r.data.assign(d, d + (len - 30));
    }
    g_reports.push_back(r);
    return g_answer;
}

// Sends one datagram from the peer station to the driver's own address.
void PeerSend(ipxtest::Station& st, u16 fromSocket, u16 toSocket, std::vector<BYTE> data)
{
    // The socket number is in network byte order here, and the same value goes on to MakeEcb and
    // IPXCloseSocket. The socket belongs to the peer's task, so the driver can have the same
    // number open at the same time.
    WORD s = htons(fromSocket);
    IPXOpenSocket(st.task, &s, 0xFF);
    u8 own[10];
    IPXGetInternetworkAddress(g_ipx.taskId, own);
    BYTE header[30] = {};
    header[5] = 4;
    // The ten bytes of own are the network (4) and the node (6). They fill the destination field
    // at offset 6, and the destination socket follows at offset 16.
    std::memcpy(header + 6, own, 10);
    MLPutBE16(header + 16, toSocket);
    ECB e = ipxtest::MakeEcb(s, header, 30, data.data(), static_cast<WORD>(data.size()));
    // Skips the four network bytes, since the immediate address is a node only. The driver is
    // addressed directly, without a router.
    std::memcpy(e.immediateAddress, own + 4, 6);
    IPXSendPacket(st.task, &e);
    // The ECB, the header and the data all live in this call's frame, so the function must not
    // return before the interface has let go of them.
    ipxtest::PumpUntil([&] { return e.inUseFlag == 0; });
    IPXCloseSocket(st.task, s);
}

} // namespace

// Expected values are ticks of 55 ms. With no time-out given, the route decides: 1 gives 14 ticks
// and 3 gives 22. A time-out in seconds is turned into ticks as seconds * 182 / 10, so 1 gives 18.
TEST(IpxDriverTimes, TimeoutArithmetic)
{
    g_ipx.defaultMinTicks = 0;
    EXPECT_EQ(IpxTimeoutMs(0, 1), 770u);   // 14 ticks
    EXPECT_EQ(IpxTimeoutMs(0, 3), 1210u);  // 22 ticks
    EXPECT_EQ(IpxTimeoutMs(1, 9), 990u);   // 18 ticks whatever the route
    // The largest value whose product still fits 16 bits: 360 * 182 = 65520, which gives 6552
    // ticks.
    EXPECT_EQ(IpxTimeoutMs(360, 0), 6552u * 55);
    // 361 * 182 = 65702 leaves 166 after the wrap, so the result is 16 ticks or 880 ms, far
    // shorter than for 360.
    EXPECT_EQ(IpxTimeoutMs(361, 0), static_cast<u32>(static_cast<u16>(361 * 182) / 10) * 55); // 16-bit wrap
    // The minimum acts as a floor: the 14 ticks of this route are raised to 36, which is 1980 ms.
    g_ipx.defaultMinTicks = 36;
    EXPECT_EQ(IpxTimeoutMs(0, 1), 36u * 55);
    // g_ipx is global, so a minimum left behind would change the times that later calls compute.
    g_ipx.defaultMinTicks = 0;
    u16 w = 0x1234;
    IpxSwap16(&w);
    EXPECT_EQ(w, 0x3412);
}

// Runs without the fixture because it needs a driver that is not started. Init takes a mask and
// reports on the selector it cannot serve, so 1 | 4 fails with the code of 1.
TEST(IpxDriverStart, SelectorsAndInterfaceAnswers)
{
    ktw::ipx::Settings settings = ipxtest::TestSettings();
    ktw::ipx::SetStationSettings(&settings);
    EXPECT_EQ(IpxProtocolStatus(4), 256u);
    EXPECT_EQ(IpxDriverInit(1 | 4, 3, 0, 10, 5, 80), 259u);
    EXPECT_EQ(IpxDriverInit(2, 3, 0, 10, 5, 80), 262u);
    EXPECT_EQ(IpxDriverInit(8, 3, 0, 10, 5, 80), 268u);
    struct {
        u16 selector;
        u32 status;
    } table[] = {{1, 259}, {2, 262}, {8, 268}, {3, 512}, {0, 512}};
    // The status query takes a single selector: the combination 3 and the empty 0 are both refused
    // with 512, while 1, 2 and 8 repeat the codes that init gave.
    for (auto t : table) {
        EXPECT_EQ(IpxProtocolStatus(t.selector), t.status);
    }
    IPX_OWN_ADDRESS own{};
    EXPECT_EQ(IpxGetOwnAddress(4, &own), 256u);
    EXPECT_EQ(own.flag, 0);
    // Pools too large for one block: out of memory, and nothing stays open.
    EXPECT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 2000), 521u);
    EXPECT_EQ(IpxDriverShutdown(), 0u);
    // Makes an allocation fail during start-up, so init has to undo what it had already set up.
    // The call with 0 below switches this off again.
    MLTestFailAllocation(3);
    EXPECT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 521u);
    MLTestFailAllocation(0);
    EXPECT_EQ(IpxDriverShutdown(), 0u);
    // Neither failed start may leave a station registered with the interface.
    EXPECT_EQ(ktw::ipx::GetCounts().stations, 0u);
    ktw::ipx::SetStationSettings(nullptr);
}

// Covers the choice of the immediate node: the destination itself or the router of the route.
// IpxResolveImmediate returns the route's ticks, here 5, which the time-out arithmetic builds on.
TEST_F(IpxDriver, OwnAddressAndNextHop)
{
    IPX_OWN_ADDRESS own{};
    ASSERT_EQ(IpxGetOwnAddress(4, &own), 0u);
    EXPECT_EQ(own.protocol, 4);
    EXPECT_EQ(own.flag, 1);
    EXPECT_EQ(own.network[3], 1);
    EXPECT_EQ(own.node[2], 127);
    EXPECT_EQ(IpxProtocolStatus(4), 0u);

    ML_ADDRESS a = Peer(0x900F);
    IPX_ROUTE route{1, 0, 5, {9, 9, 9, 9, 9, 9}};
    u8 imm[6];
    a.route = &route;
    EXPECT_EQ(IpxResolveImmediate(imm, &a), 5);
    EXPECT_EQ(0, std::memcmp(imm, a.node, 6)); // hops 0: direct
    route.hops = 2;
    EXPECT_EQ(IpxResolveImmediate(imm, &a), 5);
    EXPECT_EQ(0, std::memcmp(imm, route.immediateNode, 6));
    // The route still says two hops, so only the zero network can explain the return to the direct
    // node.
    std::memset(a.network, 0, 4);
    IpxResolveImmediate(imm, &a);
    EXPECT_EQ(0, std::memcmp(imm, a.node, 6)); // network 0: direct
    a.route = nullptr;
    // Without a route the driver asks the interface. The forced "no path" answer shows the
    // fallback: one tick, and the destination node as the immediate address.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::LocalTarget, IPX_NO_PATH, 1, g_ipx.taskId);
    EXPECT_EQ(IpxResolveImmediate(imm, &a), 1);
    EXPECT_EQ(0, std::memcmp(imm, a.node, 6));
}

// The first request stays unanswered and the second is echoed with one byte more, so the reply
// cannot be confused with the request itself.
TEST_F(IpxDriver, ExchangeAnsweredOnTheSecondTry)
{
    int seen = 0;
    Responder r(*peer, 0x900F, [&](const std::vector<BYTE>& req, std::vector<BYTE>& reply) {
        reply = req;
        reply.push_back(0x77);
        return ++seen > 1;
    });
    ML_ADDRESS a = Peer(0x900F);
    // 546 is the largest payload the driver takes: 576 bytes less the 30-byte header. 547 is
    // refused in the length checks further down.
    u8 reply[546];
    const u8 req[3] = {1, 2, 3};
    DWORD start = GetTickCount();
    ASSERT_EQ(IpxExchange(&a, req, 3, reply, sizeof reply, 3, 0, nullptr), 0u);
    EXPECT_EQ(r.requests, 2);
    EXPECT_GE(GetTickCount() - start, 770u); // one full wait before the repeat
    const u8 want[4] = {1, 2, 3, 0x77};
    EXPECT_EQ(0, std::memcmp(reply, want, 4));
}

TEST_F(IpxDriver, ExchangeWithoutAnswerTriesEveryRetryThenGivesUp)
{
    Responder r(*peer, 0x900F, [](const std::vector<BYTE>&, std::vector<BYTE>&) { return false; });
    ML_ADDRESS a = Peer(0x900F);
    u8 reply[64];
    const u8 req[1] = {9};
    DWORD start = GetTickCount();
    EXPECT_EQ(IpxExchange(&a, req, 1, reply, sizeof reply, 0, 0, nullptr), 522u); // 0: default of 3
    EXPECT_EQ(r.requests, 3);
    EXPECT_GE(GetTickCount() - start, 3u * 770);
    // Three waits of 770 ms make 2310. The upper bound of 2510 leaves room for the 10 ms clock
    // steps but not for a fourth wait, which would end at 3080.
    EXPECT_LT(GetTickCount() - start, 3u * 770 + 200);
}

// A 100-byte reply to a 64-byte buffer counts as no answer: the request is repeated and the
// exchange ends with 522, like one that met silence.
TEST_F(IpxDriver, ExchangeRefusesAReplyLongerThanTheBuffer)
{
    Responder r(*peer, 0x900F, [](const std::vector<BYTE>&, std::vector<BYTE>& reply) {
        reply.assign(100, 0x55);
        return true;
    });
    ML_ADDRESS a = Peer(0x900F);
    // The eight extra bytes are a guard area. The driver is told of 64 bytes, so bytes 64 to 71
    // must keep their 0xAA.
    u8 reply[64 + 8];
    std::memset(reply, 0xAA, sizeof reply);
    const u8 req[1] = {9};
    EXPECT_EQ(IpxExchange(&a, req, 1, reply, 64, 2, 1, nullptr), 522u);
    EXPECT_EQ(r.requests, 2);
    for (int i = 64; i < 72; ++i) {
        EXPECT_EQ(reply[i], 0xAA);
    }
}

TEST_F(IpxDriver, ExchangeCancelSendFailureAndLengths)
{
    Responder r(*peer, 0x900F, [](const std::vector<BYTE>&, std::vector<BYTE>&) { return false; });
    ML_ADDRESS a = Peer(0x900F);
    u8 reply[546];
    const u8 req[1] = {9};
    // The fifth check comes well within the first wait, so the peer has seen one request when the
    // exchange returns 1.
    g_cancelAfter = 5;
    EXPECT_EQ(IpxExchange(&a, req, 1, reply, sizeof reply, 3, 0, CancelCheck), 1u);
    EXPECT_EQ(r.requests, 1);
    // Both sends are made to fail, one for each of the two tries. The result is 523, which tells a
    // failed send from the 522 of a request that was sent but not answered.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Send, 0xFF, 2, g_ipx.taskId);
    EXPECT_EQ(IpxExchange(&a, req, 1, reply, sizeof reply, 2, 0, nullptr), 523u);
    u8 big[547] = {};
    EXPECT_EQ(IpxExchange(&a, big, 547, reply, sizeof reply, 2, 0, nullptr), 516u);
    EXPECT_EQ(IpxExchange(&a, req, 1, big, 547, 2, 0, nullptr), 516u);
}

TEST_F(IpxDriver, DatagramSentOnItsSocket)
{
    Responder r(*peer, 0x0452, [](const std::vector<BYTE>&, std::vector<BYTE>&) { return false; });
    ML_ADDRESS a = Peer(0x0452);
    const u8 query[4] = {0, 1, 0x82, 0x6A};
    EXPECT_EQ(IpxSendDatagram(&a, 0x0452, query, 4, 3, 0), 0u);
    // The send returns once the interface is done with the packet; the responder gets it only
    // while the stations are pumped.
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return r.requests == 1; }));
    EXPECT_EQ(r.received[0], std::vector<BYTE>(query, query + 4));
    u8 big[547] = {};
    EXPECT_EQ(IpxSendDatagram(&a, 0x0452, big, 547, 3, 0), 516u);
    // Fails as many sends as there are tries, so none succeeds and the result is 525.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Send, 0xFF, 3, g_ipx.taskId);
    DWORD start = GetTickCount();
    EXPECT_EQ(IpxSendDatagram(&a, 0x0452, query, 4, 3, 0), 525u);
    EXPECT_GE(GetTickCount() - start, 3u * 770); // a failed send is repeated only after its time-out
}

// The second listener on a number that is already open joins the first one's slot and socket. Each
// packet goes to one of the two, not to both.
TEST_F(IpxDriver, PersistentListenersShareASocketUntilTheLastLeaves)
{
    g_reports.clear();
    g_answer = 0;
    u8 b1[546], b2[546];
    IPX_REQUEST_BLOCK* l1 = nullptr;
    IPX_REQUEST_BLOCK* l2 = nullptr;
    ASSERT_EQ(IpxListen(4, 0x0452, b1, sizeof b1, Record, 5, 1, &l1), 0u);
    ASSERT_EQ(IpxListen(4, 0x0452, b2, sizeof b2, Record, 5, 1, &l2), 0u);
    EXPECT_EQ(l1->slot, l2->slot);
    EXPECT_EQ(IpxDriverCounts().usedSocketSlots, 1);
    // Three packets for two listeners: at least one listener must have been posted again after its
    // callback answered 0, or the third packet would be lost.
    for (u8 i = 0; i < 3; ++i) {
        PeerSend(*peer, 0x0452, 0x0452, {i, i});
        IpxPoll(5);
    }
    ASSERT_EQ(g_reports.size(), 3u);
    for (u8 i = 0; i < 3; ++i) {
        EXPECT_EQ(g_reports[i].result, 0u);
        EXPECT_EQ(g_reports[i].data, (std::vector<u8>{i, i}));
    }
    EXPECT_EQ(MLGetBE16(g_reports[0].block->header + 28), 0x0452); // the header lands in the block
    // A callback answering 1 removes its listener; the socket stays for the other.
    g_answer = 1;
    g_reports.clear();
    PeerSend(*peer, 0x0452, 0x0452, {7});
    IpxPoll(5);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(IpxDriverCounts().pendingNodes, 1);
    EXPECT_EQ(ktw::ipx::GetCounts(g_ipx.taskId).openSockets, 1u);
    PeerSend(*peer, 0x0452, 0x0452, {8});
    IpxPoll(5);
    EXPECT_EQ(IpxDriverCounts().pendingNodes, 0);
    EXPECT_EQ(ktw::ipx::GetCounts(g_ipx.taskId).openSockets, 0u); // closed with its last user
    // Record reads this global in other tests too, where an answer of 1 would remove their
    // listeners.
    g_answer = 0;
}

TEST_F(IpxDriver, ListenerArgumentsCancelAndFailedReceive)
{
    g_reports.clear();
    u8 buf[546];
    // Listener priorities run from 1 to 5, so 0 and 6 are refused, as is a buffer of 547 bytes.
    // The slot count below shows that a refusal comes before any slot is taken.
    EXPECT_EQ(IpxListen(4, 0x0453, buf, sizeof buf, Record, 0, 1, nullptr), 512u);
    EXPECT_EQ(IpxListen(4, 0x0453, buf, sizeof buf, Record, 6, 1, nullptr), 512u);
    EXPECT_EQ(IpxListen(4, 0x0453, buf, 547, Record, 5, 1, nullptr), 512u);
    EXPECT_EQ(IpxDriverCounts().usedSocketSlots, 0);
    // A receive that fails is posted again, not left dead.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Listen, 0xFF, 1, g_ipx.taskId);
    IPX_REQUEST_BLOCK* l = nullptr;
    ASSERT_EQ(IpxListen(4, 0x0453, buf, sizeof buf, Record, 5, 1, &l), 0u);
    IpxPoll(5);
    IpxPoll(5);
    // The failure is dealt with inside the poll; the callback does not hear of it.
    EXPECT_TRUE(g_reports.empty());
    PeerSend(*peer, 0x0453, 0x0453, {1, 2});
    IpxPoll(5);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(IpxCancelListen(l->slot), 0u);
    // The driver was started with ten slots, so 99 is outside the table.
    EXPECT_EQ(IpxCancelListen(99), 518u);
}

// IpxSendRequest returns as soon as the request is out. The reply is picked up by IpxPoll, which
// calls Record, so the reply buffer must stay alive until then.
TEST_F(IpxDriver, RequestCompletesThroughPoll)
{
    g_reports.clear();
    g_answer = 0;
    Responder r(*peer, 0x829D, Echo);
    ML_ADDRESS a = Peer(0x829D);
    u8 reply[546];
    const u8 req[2] = {5, 6};
    IPX_REQUEST_BLOCK* b = nullptr;
    ASSERT_EQ(IpxSendRequest(&a, req, 2, reply, sizeof reply, 3, 0, Record, 1, &b), 0u);
    EXPECT_EQ(b->priority, 1);
    EXPECT_EQ(IpxDriverCounts().freeBlocks, 79); // the send block is back already
    // Ends in either case: a lost reply would reach Record as a time-out, and the result check
    // below would then fail.
    while (g_reports.empty()) {
        IpxPoll(1);
    }
    EXPECT_EQ(g_reports[0].result, 0u);
    EXPECT_EQ(g_reports[0].data, (std::vector<u8>{5, 6}));
    EXPECT_EQ(IpxPoll(1), 0u);
    // Priority 0 is accepted here, 6 is not.
    EXPECT_EQ(IpxSendRequest(&a, req, 2, reply, sizeof reply, 3, 0, Record, 6, nullptr), 516u);
    g_reports.clear();
    ASSERT_EQ(IpxSendRequest(&a, req, 2, reply, sizeof reply, 3, 0, Record, 0, nullptr), 0u);
    while (g_reports.empty()) {
        IpxPoll(1);
    }
}

TEST_F(IpxDriver, RequestTimesOutThroughPoll)
{
    g_reports.clear();
    Responder r(*peer, 0x829D, [](const std::vector<BYTE>&, std::vector<BYTE>&) { return false; });
    ML_ADDRESS a = Peer(0x829D);
    u8 reply[546];
    const u8 req[1] = {5};
    IPX_REQUEST_BLOCK* b = nullptr;
    ASSERT_EQ(IpxSendRequest(&a, req, 1, reply, sizeof reply, 3, 0, Record, 1, &b), 0u);
    DWORD sent = b->sendTick;
    // Freezes the clock. Otherwise each relinquish would add 10 ms and carry the time past the
    // exact limit being tested.
    g_stepMs = 0;
    ktw::SetTestClock(sent + 770);
    IpxPoll(1);
    EXPECT_TRUE(g_reports.empty()); // not yet: strictly more than the time-out
    ktw::SetTestClock(sent + 771);
    IpxPoll(1);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].result, 525u);
}

// The pending list is ordered by priority, and a node that was examined moves behind the others of
// its priority, so that a small count still reaches them all over several polls. A has priority 1,
// the three listeners have 5.
TEST_F(IpxDriver, PollRotatesTheExaminedNodesOfAPriority)
{
    g_reports.clear();
    g_answer = 0;
    Responder r(*peer, 0x829D, [](const std::vector<BYTE>&, std::vector<BYTE>&) { return false; });
    ML_ADDRESS a = Peer(0x829D);
    u8 reply[546], bb[546], bc[546], bd[546];
    const u8 req[1] = {5};
    IPX_REQUEST_BLOCK *A, *B, *C, *D;
    // Thirty seconds (546 ticks, 30030 ms) keep A from timing out while the list order is checked.
    ASSERT_EQ(IpxSendRequest(&a, req, 1, reply, sizeof reply, 3, 30, Record, 1, &A), 0u);
    ASSERT_EQ(IpxListen(4, 0x0452, bb, sizeof bb, Record, 5, 1, &B), 0u);
    ASSERT_EQ(IpxListen(4, 0x0453, bc, sizeof bc, Record, 5, 1, &C), 0u);
    ASSERT_EQ(IpxListen(4, 0x0454, bd, sizeof bd, Record, 5, 1, &D), 0u);
    EXPECT_EQ(IpxPoll(2), 2u);
    std::vector<IPX_REQUEST_BLOCK*> order;
    for (IPX_PENDING* n = g_ipx.pending; n; n = n->next) {
        order.push_back(n->block);
    }
    // The poll examined A and B. A is alone in its priority and stays first; B goes behind C and
    // D.
    EXPECT_EQ(order, (std::vector<IPX_REQUEST_BLOCK*>{A, C, D, B}));
    EXPECT_TRUE(g_reports.empty());
    // A finished request at the head: a count of 1 reports it once and removes it.
    ASSERT_EQ(IPXCancelEvent(g_ipx.taskId, A->ecb), 0);
    // With the ECB taken back from the interface, a completion code of 0 makes it look like a
    // receive that succeeded.
    A->ecb->completionCode = 0;
    EXPECT_EQ(IpxPoll(1), 2u);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].block, A);
    // C, passed over after the removal, counts as examined and moves behind its priority.
    order.clear();
    for (IPX_PENDING* n = g_ipx.pending; n; n = n->next) {
        order.push_back(n->block);
    }
    EXPECT_EQ(order, (std::vector<IPX_REQUEST_BLOCK*>{D, B, C}));
    // Persistent listeners stay until they are cancelled, and TearDown expects an empty list and
    // full pools.
    IpxCancelListen(B->slot);
    IpxCancelListen(C->slot);
    IpxCancelListen(D->slot);
}

TEST_F(IpxDriver, ReleaseErrorsAndCancelRefused)
{
    u16 slot;
    IPX_REQUEST_BLOCK* first;
    ASSERT_EQ(IpxTakeSocketSlot(&slot, &first, 0x5555, 2), 0u);
    EXPECT_EQ(IpxReleaseSocketSlot(99, nullptr), 518u);
    // Block 79 is not one of the two taken for this slot, so the release refuses it with the same
    // code as a bad slot number.
    EXPECT_EQ(IpxReleaseSocketSlot(slot, &g_ipx.blocks[79]), 518u);
    // A busy ECB that cannot be cancelled stops the release; what was returned stays free.
    u8 buf[10];
    first->ecb->socketNumber = g_ipx.socketSlots[slot].socket;
    first->ecb->fragmentCount = 2;
    first->ecb->fragmentDescriptor[0] = {first->header, 30};
    first->ecb->fragmentDescriptor[1] = {buf, 10};
    IPXListenForPacket(g_ipx.taskId, first->ecb);
    // The refusal is armed for one call: the first release fails and keeps the slot, the second
    // finishes the job.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Cancel, IPX_CANNOT_CANCEL, 1, g_ipx.taskId);
    EXPECT_EQ(IpxReleaseSocketSlot(slot, nullptr), 526u);
    EXPECT_EQ(IpxDriverCounts().usedSocketSlots, 1);
    EXPECT_EQ(IpxReleaseSocketSlot(slot, nullptr), 0u);
}

// One socket slot, one SPX slot and three blocks, so that each pool can be emptied with a few
// calls.
class SmallDriver : public DriverTest {
protected:
    SmallDriver() : DriverTest(1, 1, 3) {}
};

TEST_F(SmallDriver, PoolsRunOut)
{
    Responder r(*peer, 0x900F, [](const std::vector<BYTE>&, std::vector<BYTE>&) { return false; });
    ML_ADDRESS a = Peer(0x900F);
    u8 buf[546];
    IPX_REQUEST_BLOCK* l = nullptr;
    ASSERT_EQ(IpxListen(4, 0x0452, buf, sizeof buf, Record, 5, 1, &l), 0u);
    const u8 req[1] = {1};
    // The exchange needs a socket of its own, but the listener holds the only slot.
    EXPECT_EQ(IpxExchange(&a, req, 1, buf, sizeof buf, 1, 0, nullptr), 515u); // one socket slot only
    u16 slot;
    IPX_REQUEST_BLOCK* first;
    // Socket 0x0452 is already open, so no new slot is needed and the shortage of blocks shows:
    // three are wanted and two are left.
    EXPECT_EQ(IpxTakeSocketSlot(&slot, &first, 0x0452, 3), 514u); // two blocks left
    EXPECT_EQ(IpxDriverCounts().usedSocketSlots, 1);               // the shared slot stays
    EXPECT_EQ(IpxCancelListen(l->slot), 0u);
}

// MLInit has to accept a driver that is already running. TearDown still expects full pools after
// MLShutdown, so the library must leave the driver as it found it.
TEST_F(IpxDriver, TheLibraryStartsOnTheRunningDriver)
{
    EXPECT_EQ(MLInit(ML_PROTOCOL_IPX), 0u);
    EXPECT_EQ(MLShutdown(), 0u);
}
