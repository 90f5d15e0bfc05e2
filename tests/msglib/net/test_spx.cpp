// SPX connections of the driver against a listening peer station.
#include <vector>

#include "msglib/core/mlmem.h"
#include "test_ipxdrv_fixture.h"

using namespace ipxdrvtest;
using ipxtest::SpxPeer;

namespace {

using Spx = DriverTest;

std::vector<std::vector<u8>> g_got;
std::vector<u8> g_types;
u32 g_stopAt = 0xFFFF; // answer non-zero at this many deliveries
// Stores one delivered message and its type byte. The stop is checked before storing, so the
// message that is refused is not recorded and has to be offered again by the next SpxReceive. The
// SPX header takes 42 bytes of the length at offset 2.
u32 Collect(u32, SPX_BUFFER* b)
{
    if (g_got.size() == g_stopAt) {
        return 0x1234;
    }
    u16 len = MLGetBE16(b->header + 2);
    g_got.emplace_back(b->data, b->data + (len - 42));
    g_types.push_back(b->header[31]);
    return 0;
}

int g_cancelRounds = 0;
// With g_cancelRounds = 2 the first check answers 0 and the second cancels.
int CancelSoon() { return --g_cancelRounds <= 0 ? 1 : 0; }

void ResetCollect()
{
    g_got.clear();
    g_types.clear();
    g_stopAt = 0xFFFF;
}

} // namespace

// Checks that losses on the way stay hidden from the caller: each send still returns 0 and the
// peer gets the messages once and in order.
TEST_F(Spx, ConnectSendWithLossAndCloseGracefully)
{
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot = 0xFFFF, id = 0;
    ASSERT_EQ(SpxConnect(&a, 0, 0, nullptr, 6, &slot, &id), 0u);
    EXPECT_EQ(g_ipx.spxSlots[slot].connectionId, id);
    EXPECT_EQ(g_ipx.spxSlots[slot].timeoutMs, 8u * 770);
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.connected; }));
    // Two data packets lost on the way: the interface sends them again.
    ktw::ipx::FaultRule drop;
    drop.kind = ktw::ipx::Fault::Drop;
    drop.taskId = g_ipx.taskId;
    drop.spxDataOnly = true;
    // The first data packet passes and the next two are dropped.
    drop.skip = 1;
    drop.count = 2;
    ktw::ipx::AddFault(drop);
    for (u8 i = 0; i < 5; ++i) {
        std::vector<u8> msg(100 + i, i);
        ASSERT_EQ(SpxSend(slot, msg.data(), static_cast<u16>(msg.size()), 0, 0, nullptr), 0u);
    }
    // 534 is the largest message: 576 bytes less the 42-byte SPX header. One byte more is refused
    // with 516 below.
    std::vector<u8> full(534, 0x5A);
    ASSERT_EQ(SpxSend(slot, full.data(), 534, 0, 0, nullptr), 0u);
    // No pumping is needed before this check, since a send that returned 0 has already reached the
    // peer.
    ASSERT_EQ(peer.messages.size(), 6u);
    for (u8 i = 0; i < 5; ++i) {
        EXPECT_EQ(peer.messages[i], std::vector<u8>(100 + i, i));
    }
    EXPECT_EQ(peer.messages[5], full);
    EXPECT_EQ(SpxSend(slot, full.data(), 535, 0, 0, nullptr), 516u);
    // Two different refusals: slot 9 is outside the table of five, while slot 1 exists but has no
    // connection.
    EXPECT_EQ(SpxSend(9, full.data(), 5, 0, 0, nullptr), 513u);
    EXPECT_EQ(SpxSend(1, full.data(), 5, 0, 0, nullptr), 517u);
    EXPECT_EQ(SpxCloseGraceful(slot), 0u);
    EXPECT_TRUE(peer.terminated);
    EXPECT_EQ(SpxCloseGraceful(9), 513u);
}

TEST_F(Spx, ReceiveInOrderAndPeerTerminate)
{
    ResetCollect();
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id;
    ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 6, &slot, &id), 0u);
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.connected; }));
    // More messages than receive buffers, delivered while the receiver keeps polling.
    for (u8 i = 0; i < 12; ++i) {
        ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.Send({i, u8(i * 2)}); }));
        // Receiving has to go on while the peer waits. The driver posts a buffer again only after
        // its message was delivered, and without free buffers the peer's send would not finish.
        ASSERT_TRUE(ipxtest::PumpUntil([&] {
            SpxReceive(slot, Collect);
            return peer.SendDone();
        }));
        EXPECT_EQ(peer.SendCode(), 0);
    }
    EXPECT_EQ(SpxReceive(slot, Collect), 0u);
    ASSERT_EQ(g_got.size(), 12u);
    for (u8 i = 0; i < 12; ++i) {
        EXPECT_EQ(g_got[i], (std::vector<u8>{i, u8(i * 2)}));
    }
    peer.Terminate();
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.TerminateDone(); }));
    // Twelve messages came before, so the terminate is the thirteenth type recorded.
    SpxReceive(slot, Collect);
    ASSERT_EQ(g_types.size(), 13u);
    EXPECT_EQ(g_types.back(), 0xFE); // the terminate reaches the receiver in sequence
    EXPECT_EQ(SpxReceive(slot, nullptr), 512u);
    EXPECT_EQ(SpxReceive(7, Collect), 513u);
    EXPECT_EQ(SpxCloseGraceful(slot), 3u); // the connection is gone: the close aborts
}

// Fills the receive buffers by hand, because the interface would not deliver packets in this
// order. Buffers 1 to 5 then hold the sequences 2, 0, 4, 1 and 0.
TEST_F(Spx, SortsBuffersDropsRepeatsAndStopsOnTheCallback)
{
    ResetCollect();
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id;
    ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 6, &slot, &id), 0u);
    SPX_SLOT& s = g_ipx.spxSlots[slot];
    // Make buffers complete out of order by hand: sequences 2, 0, 4, 1, 0 (a repeat).
    const u16 seqs[5] = {2, 0, 4, 1, 0};
    for (u16 i = 1; i < 6; ++i) {
        SPX_BUFFER* b = &s.buffers[i];
        ASSERT_EQ(IPXCancelEvent(g_ipx.taskId, &b->ecb), 0);
        // Cancelling took the ECB back from the interface; a code of 0 makes it look like a packet
        // that has arrived.
        b->ecb.completionCode = 0;
        // 43 is the 42-byte header and one data byte. That byte repeats the sequence number, so
        // g_got shows the order of delivery.
        MLPutBE16(b->header + 2, 43);
        MLPutBE16(b->header + 36, seqs[i - 1]);
        b->data[0] = static_cast<u8>(seqs[i - 1]);
    }
    g_stopAt = 2; // stop after two deliveries
    // The callback takes 0 and 1 and refuses 2. Its answer comes back as the result, and the next
    // call starts again with 2.
    EXPECT_EQ(SpxReceive(slot, Collect), 0x1234u);
    ASSERT_EQ(g_got.size(), 2u);
    EXPECT_EQ(g_got[0][0], 0);
    EXPECT_EQ(g_got[1][0], 1);
    g_stopAt = 0xFFFF;
    EXPECT_EQ(SpxReceive(slot, Collect), 0u);
    ASSERT_EQ(g_got.size(), 3u);
    EXPECT_EQ(g_got[2][0], 2); // 4 waits behind the gap at 3
    EXPECT_EQ(s.nextSequence, 3);
    EXPECT_EQ(s.buffers[3].ecb.inUseFlag, 0); // still holding 4
    EXPECT_NE(s.buffers[5].ecb.inUseFlag, 0); // the repeat was posted again
    EXPECT_EQ(SpxCloseGraceful(slot), 0u);
}

TEST_F(Spx, InactivityLimitAndWatchdogAbort)
{
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id;
    ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot, &id), 0u);
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.connected; }));
    g_stepMs = 0;
    DWORD last = g_ipx.spxSlots[slot].lastActivity;
    // The limit is eight time-outs of 770 ms, or 6160, and only a longer silence counts. The clock
    // is held still so that the call itself does not add to it.
    ktw::SetTestClock(last + 6160);
    EXPECT_EQ(SpxReceive(slot, Collect), 0u);
    ktw::SetTestClock(last + 6161);
    EXPECT_EQ(SpxReceive(slot, Collect), 525u);
    // The peer falls silent: the watchdog ends the connection.
    ktw::ipx::FaultRule mute;
    mute.kind = ktw::ipx::Fault::Drop;
    mute.taskId = this->peer->task;
    // A count of 0 drops without limit, so nothing the peer sends gets through from here on.
    mute.count = 0;
    ktw::ipx::AddFault(mute);
    g_stepMs = 100;
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return ktw::ipx::GetCounts(g_ipx.taskId).connections == 0; }, 2000));
    u8 msg[1] = {1};
    // The slot is still taken although its connection is gone: a send fails with 523, and the
    // close is still needed to free the slot.
    EXPECT_EQ(SpxSend(slot, msg, 1, 1, 0, nullptr), 523u);
    EXPECT_EQ(SpxCloseGraceful(slot), 3u);
}

// Only data packets are dropped, so the connection itself is set up as usual and the send is what
// fails.
TEST_F(Spx, SendLostForGoodFailsWith524)
{
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id;
    ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot, &id), 0u);
    ktw::ipx::FaultRule drop;
    drop.kind = ktw::ipx::Fault::Drop;
    drop.taskId = g_ipx.taskId;
    drop.spxDataOnly = true;
    drop.count = 0;
    ktw::ipx::AddFault(drop);
    g_stepMs = 100;
    u8 msg[1] = {1};
    EXPECT_EQ(SpxSend(slot, msg, 1, 3, 0, nullptr), 524u);
    EXPECT_EQ(SpxCloseGraceful(slot), 3u);
}

TEST_F(Spx, ConnectFailuresFreeTheirSlot)
{
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id;
    // The fifth argument is checked first; the calls below show that 4 is accepted.
    EXPECT_EQ(SpxConnect(&a, 1, 0, nullptr, 3, &slot, &id), 512u);
    // Each of the three tries is made to fail with the same code, so the connect gives up with
    // 524. The other failure code, forced below, is reported as 529 instead.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Establish, SPX_CONNECTION_FAILED, 3, g_ipx.taskId);
    EXPECT_EQ(SpxConnect(&a, 3, 0, nullptr, 4, &slot, &id), 524u);
    EXPECT_EQ(IpxDriverCounts().usedSpxSlots, 0);
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Establish, 0xEF, 1, g_ipx.taskId);
    EXPECT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot, &id), 529u);
    // Nobody listens: the interface gives up after its own retries.
    g_stepMs = 200;
    EXPECT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot, &id), 524u);
    // A cancel during the connect aborts it at once.
    g_stepMs = 10;
    // The third check cancels. The slot must be free again afterwards, although the connect was
    // still under way.
    g_cancelRounds = 3;
    EXPECT_EQ(SpxConnect(&a, 1, 0, CancelSoon, 4, &slot, &id), 1u);
    EXPECT_EQ(IpxDriverCounts().usedSpxSlots, 0);
}

TEST_F(Spx, BusySendBufferAndAbortedClose)
{
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id;
    ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot, &id), 0u);
    ktw::ipx::FaultRule drop;
    drop.kind = ktw::ipx::Fault::Drop;
    drop.taskId = g_ipx.taskId;
    drop.spxDataOnly = true;
    ktw::ipx::AddFault(drop);
    u8 msg[3] = {1, 2, 3};
    g_cancelRounds = 2;
    EXPECT_EQ(SpxSend(slot, msg, 3, 1, 0, CancelSoon), 1u); // the message stays with the interface
    // The cancelled send left its buffer with the interface, which is still repeating the message,
    // so a second send is refused rather than overwriting it.
    EXPECT_EQ(SpxSend(slot, msg, 3, 1, 0, nullptr), 514u);
    // When the terminate cannot be sent, the close falls back to an abort and reports 3.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::Terminate, 0xFF, 1, g_ipx.taskId);
    EXPECT_EQ(SpxCloseGraceful(slot), 3u);
}

class OneSpxSlot : public DriverTest {
protected:
    OneSpxSlot() : DriverTest(10, 1, 80) {}
};

TEST_F(OneSpxSlot, AllSlotsInUse)
{
    SpxPeer peer(*this->peer, 0x829E);
    ML_ADDRESS a = Peer(0x829E);
    u16 slot, id, slot2, id2;
    ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot, &id), 0u);
    EXPECT_EQ(SpxConnect(&a, 1, 0, nullptr, 4, &slot2, &id2), 528u);
    // Shutting the driver down closes the connection still open.
    EXPECT_EQ(IpxDriverShutdown(), 0u);
    // The driver is already stopped here, so the terminate must have gone out during its shutdown.
    ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.terminated; }));
    ktw::ipx::Settings settings = ipxtest::TestSettings();
    ktw::ipx::SetStationSettings(&settings);
    // TearDown reads the pool counts and shuts the driver down, so one must be running again, with
    // the sizes given in the constructor.
    ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 1, 80), 0u);
    ktw::ipx::SetStationSettings(nullptr);
}
