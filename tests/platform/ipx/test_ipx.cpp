// The IPX/SPX stand-in between stations on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "peer.h"
#include "tests/run_command.h"

using namespace ipxtest;

namespace {

// Milliseconds the test clock moves at each IPXRelinquishControl while StepClock is the hook.
// Timeouts then pass by counting rounds, with no real waiting.
DWORD g_stepMs = 0;
void StepClock() { ktw::AdvanceTestClock(g_stepMs); }

class IpxTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are destroyed, so its stations and sockets should be
    // gone by now. A count above zero means that something was left with the interface.
    void TearDown() override
    {
        // Faults and the hook belong to the whole process and would otherwise act on the next
        // test.
        ktw::ipx::ClearFaults();
        ktw::ipx::SetRelinquishHook(nullptr);
        ktw::ipx::Counts c = ktw::ipx::GetCounts();
        EXPECT_EQ(c.stations, 0u);
        EXPECT_EQ(c.connections, 0u);
        EXPECT_EQ(c.postedEcbs, 0u);
        EXPECT_EQ(c.openSockets, 0u);
    }
};

// Shared by the service routines of several tests, so a test sets it to zero just before the part
// it counts.
int g_esrCalls = 0;
void CountEsr(ECB*) { ++g_esrCalls; }

struct Datagram {
    BYTE header[30] = {};
    BYTE data[546] = {};
};

} // namespace

// Follows one datagram from send to receive and checks the parts of the header the interface fills
// in by itself.
TEST_F(IpxTest, DatagramTravelsWithStampedHeaderAndNodeMapping)
{
    Station a, b;
    // Socket 0 asks the interface to choose a number, which must lie in the range checked below.
    // The other station opens a fixed one.
    WORD sa = 0, sb = htons(0x5001);
    ASSERT_EQ(IPXOpenSocket(a.task, &sa, 0xFF), 0);
    ASSERT_EQ(IPXOpenSocket(b.task, &sb, 0xFF), 0);
    EXPECT_GE(ntohs(sa), 0x4008);
    EXPECT_LE(ntohs(sa), 0x7FFF);
    // Node: UDP port then IPv4 127.0.0.1.
    EXPECT_EQ(a.address[6], 127);
    EXPECT_EQ(a.address[9], 1);

    Datagram in;
    ECB listen = MakeEcb(sb, in.header, 30, in.data, sizeof in.data);
    listen.ESRAddress = CountEsr;
    ASSERT_EQ(IPXListenForPacket(b.task, &listen), 0);

    Datagram out;
    out.header[5] = 4;
    // Copies 10 bytes, network and node; the socket follows at byte 16.
    std::memcpy(out.header + 6, b.address, 10);
    std::memcpy(out.header + 16, &sb, 2);
    const char text[] = "hello";
    ECB send = MakeEcb(sa, out.header, 30, const_cast<char*>(text), 5);
    // The immediate address is the node alone, so the 4 bytes of the network are skipped.
    std::memcpy(send.immediateAddress, b.address + 4, 6);
    g_esrCalls = 0;
    IPXSendPacket(a.task, &send);
    // Sending only queues the packet. The ECB stays in use and no routine has run until control is
    // given up.
    EXPECT_NE(send.inUseFlag, 0);
    EXPECT_EQ(g_esrCalls, 0);
    ASSERT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
    EXPECT_EQ(g_esrCalls, 1); // called inside IPXRelinquishControl only
    EXPECT_EQ(send.inUseFlag, 0);
    EXPECT_EQ(send.completionCode, 0);
    EXPECT_EQ(listen.completionCode, 0);
    // The sender left the first four bytes zero. The checksum of 0xFFFF and the length, 30 of
    // header and 5 of data, were stamped on the way out.
    EXPECT_EQ((in.header[0] << 8) | in.header[1], 0xFFFF);
    EXPECT_EQ((in.header[2] << 8) | in.header[3], 35);
    EXPECT_EQ(in.header[5], 4);
    // The source address was not filled in by the sender either.
    EXPECT_EQ(0, std::memcmp(in.header + 18, a.address, 10));
    EXPECT_EQ(0, std::memcmp(in.header + 28, &sa, 2));
    EXPECT_EQ(0, std::memcmp(in.data, "hello", 5));
    EXPECT_EQ(0, std::memcmp(listen.immediateAddress, a.address + 4, 6));
    IPXCloseSocket(a.task, sa);
    IPXCloseSocket(b.task, sb);
}

TEST_F(IpxTest, BroadcastReachesOtherStationsButNotItsSender)
{
    Station a, b;
    // Both stations open the same number without a clash, since a socket belongs to its station.
    WORD s = htons(0x0452);
    ASSERT_EQ(IPXOpenSocket(a.task, &s, 0xFF), 0);
    ASSERT_EQ(IPXOpenSocket(b.task, &s, 0xFF), 0);
    Datagram ina, inb;
    ECB la = MakeEcb(s, ina.header, 30, ina.data, sizeof ina.data);
    ECB lb = MakeEcb(s, inb.header, 30, inb.data, sizeof inb.data);
    IPXListenForPacket(a.task, &la);
    IPXListenForPacket(b.task, &lb);
    Datagram out;
    out.header[5] = 4;
    std::memcpy(out.header + 6, a.address, 4);
    std::memset(out.header + 10, 0xFF, 6);
    std::memcpy(out.header + 16, &s, 2);
    BYTE query[4] = {0, 1, 0, 4};
    ECB send = MakeEcb(s, out.header, 30, query, 4);
    std::memset(send.immediateAddress, 0xFF, 6);
    IPXSendPacket(a.task, &send);
    ASSERT_TRUE(PumpUntil([&] { return lb.inUseFlag == 0; }));
    // The other station has its copy by now. The extra rounds give a copy for the sender time to
    // turn up before the test says that there is none.
    for (int i = 0; i < 20; ++i) {
        IPXRelinquishControl();
    }
    EXPECT_NE(la.inUseFlag, 0);
    EXPECT_EQ(0, std::memcmp(inb.data, query, 4));
    // The listen of the sender is still posted, which is what lets the cancel succeed.
    EXPECT_EQ(IPXCancelEvent(a.task, &la), 0);
    EXPECT_EQ(la.completionCode, IPX_CANCELLED);
    IPXCloseSocket(a.task, s);
    IPXCloseSocket(b.task, s);
}

// Sends broken packets one by one and checks two things for each: the drop counter goes up, and
// the posted listen is not used up.
TEST_F(IpxTest, MalformedDatagramsAreDropped)
{
    Station b;
    WORD s = htons(0x5002);
    IPXOpenSocket(b.task, &s, 0xFF);
    Datagram in;
    ECB listen = MakeEcb(s, in.header, 30, in.data, sizeof in.data);
    IPXListenForPacket(b.task, &listen);

    // Builds a packet that would be accepted, 40 bytes long with the length field saying 40. Each
    // case then spoils one property, so the drop has one possible cause.
    auto good = [&] {
        std::vector<BYTE> p(40, 0);
        p[0] = p[1] = 0xFF;
        p[2] = 0;
        p[3] = 40;
        p[5] = 4;
        std::memcpy(p.data() + 6, b.address, 10);
        std::memcpy(p.data() + 16, &s, 2);
        return p;
    };
    struct Case {
        const char* what;
        // The changes sit right at the borders. 29 bytes is one less than a header. 577 is one
        // over the largest packet, and its length field is set to 0x0241 to match, so that size
        // alone is at fault. A length field of 41 is one more than the 40 bytes sent.
        std::function<void(std::vector<BYTE>&)> spoil;
    } cases[] = {
        {"short", [](std::vector<BYTE>& p) { p.resize(29); }},
        {"long", [](std::vector<BYTE>& p) { p.resize(577); p[2] = 0x02; p[3] = 0x41; }},
        {"checksum", [](std::vector<BYTE>& p) { p[1] = 0x00; }},
        {"length field", [](std::vector<BYTE>& p) { p[3] = 41; }},
        {"other node", [](std::vector<BYTE>& p) { p[15] ^= 1; }},
        {"other network", [](std::vector<BYTE>& p) { p[9] ^= 2; }},
    };
    // A plain UDP socket goes round the sending side of the interface, which would stamp a correct
    // checksum and length.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port and address are kept in network order inside the station address, so they are copied
    // without conversion.
    std::memcpy(&to.sin_port, b.address + 4, 2);
    std::memcpy(&to.sin_addr, b.address + 6, 4);
    unsigned before = ktw::ipx::DroppedCount(b.task);
    for (auto& c : cases) {
        std::vector<BYTE> p = good();
        c.spoil(p);
        sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ++before;
        // Tests for equality with the running total, so a packet counted twice would fail too.
        EXPECT_TRUE(PumpUntil([&] { return ktw::ipx::DroppedCount(b.task) == before; })) << c.what;
        EXPECT_NE(listen.inUseFlag, 0) << c.what;
    }
    // Network 0 means this network: taken.
    std::vector<BYTE> p = good();
    // The packet has a zero network and is otherwise good, and the listen that survived the six
    // cases must now take it.
    std::memset(p.data() + 6, 0, 4);
    sendto(fd, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    EXPECT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
    close(fd);
    IPXCloseSocket(b.task, s);
}

TEST_F(IpxTest, DatagramsNoListenTookAreCountedBySocketAndNotedInTheCapture)
{
    // The process number keeps test runs at the same time from writing to one file.
    const std::string capture = std::string(KTW_BINARY_DIR) + "/ipx_discards_" + std::to_string(getpid()) + ".pcap";
    Station a;
    // Held by pointer so that this station can be ended in the middle of the test.
    auto b = std::make_unique<Station>(capture);
    WORD sa = 0, quiet = htons(0x5002), closed = htons(0x5003);
    ASSERT_EQ(IPXOpenSocket(a.task, &sa, 0xFF), 0);
    ASSERT_EQ(IPXOpenSocket(b->task, &quiet, 0xFF), 0);
    Datagram out;
    out.header[5] = 4;
    std::memcpy(out.header + 6, b->address, 10);
    ECB send = MakeEcb(sa, out.header, 30, out.data, 8);
    std::memcpy(send.immediateAddress, b->address + 4, 6);
    // Sends the same ECB to another socket and waits until it is free again, which makes it usable
    // for the next call.
    auto sendTo = [&](WORD socket) {
        std::memcpy(out.header + 16, &socket, 2);
        IPXSendPacket(a.task, &send);
        return PumpUntil([&] { return send.inUseFlag == 0; });
    };
    // An open socket with no listen posted, and a socket nobody opened.
    ASSERT_TRUE(sendTo(quiet));
    EXPECT_TRUE(PumpUntil([&] { return ktw::ipx::DiscardedCount(b->task, quiet) == 1; }));
    ASSERT_TRUE(sendTo(closed));
    EXPECT_TRUE(PumpUntil([&] { return ktw::ipx::DiscardedCount(b->task, closed) == 1; }));
    // With a listen posted the next one is taken, and not counted.
    Datagram in;
    ECB listen = MakeEcb(quiet, in.header, 30, in.data, sizeof in.data);
    ASSERT_EQ(IPXListenForPacket(b->task, &listen), 0);
    ASSERT_TRUE(sendTo(quiet));
    EXPECT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
    // The listen was used up by the datagram before and has not been posted again, so this one is
    // discarded and makes the count 2.
    ASSERT_TRUE(sendTo(quiet));
    EXPECT_TRUE(PumpUntil([&] { return ktw::ipx::DiscardedCount(b->task, quiet) == 2; }));
    // Counts are kept per socket and per station: neither the other socket nor the sending station
    // is affected.
    EXPECT_EQ(ktw::ipx::DiscardedCount(b->task, closed), 1u);
    EXPECT_EQ(ktw::ipx::DiscardedCount(a.task, quiet), 0u);
    IPXCloseSocket(a.task, sa);
    IPXCloseSocket(b->task, quiet);
    // Ends the capturing station first, so that the file is closed before it is read.
    b.reset();

    // tshark reads every datagram and the note on each one discarded.
    std::string seen = ktwtest::RunCommand("tshark -n -r '" + capture +
                                           "' -T fields -E separator=, -e ipx.dst.socket -e frame.comment 2>/dev/null");
    // The four lines are the four datagrams in order. The third was taken, so its note is empty,
    // and the fourth carries number 2 because the discard on 0x5003 does not count for 0x5002.
    EXPECT_EQ(seen, "0x5002,discarded: no listen posted on socket 0x5002 (discard 1 on this socket)\n"
                    "0x5003,discarded: no program has opened socket 0x5003 (discard 1 on this socket)\n"
                    "0x5002,\n"
                    "0x5002,discarded: no listen posted on socket 0x5002 (discard 2 on this socket)\n");
    std::filesystem::remove(capture);
}

TEST_F(IpxTest, PacketLargerThanTheFragmentsFailsWithoutOverrun)
{
    Station a, b;
    WORD s = htons(0x5003);
    IPXOpenSocket(a.task, &s, 0xFF);
    IPXOpenSocket(b.task, &s, 0xFF);
    BYTE header[30];
    // The listen is told of 16 bytes. The last 4 are a guard that must keep its pattern of 0xAA.
    BYTE small[16 + 4];
    std::memset(small, 0xAA, sizeof small);
    ECB listen = MakeEcb(s, header, 30, small, 16);
    IPXListenForPacket(b.task, &listen);
    Datagram out;
    out.header[5] = 4;
    std::memcpy(out.header + 6, b.address, 10);
    std::memcpy(out.header + 16, &s, 2);
    std::vector<BYTE> big(100, 0x55);
    ECB send = MakeEcb(s, out.header, 30, big.data(), 100);
    std::memcpy(send.immediateAddress, b.address + 4, 6);
    IPXSendPacket(a.task, &send);
    ASSERT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
    // 100 bytes do not fit into 16: the listen completes with an error, and it is not left posted.
    EXPECT_EQ(listen.completionCode, IPX_PACKET_OVERFLOW);
    for (int i = 16; i < 20; ++i) {
        EXPECT_EQ(small[i], 0xAA);
    }
    IPXCloseSocket(a.task, s);
    IPXCloseSocket(b.task, s);
}

TEST_F(IpxTest, FaultsDuplicateDelayAndForcedCodes)
{
    // Time stands still unless the test moves it, so the delayed packet cannot come early on a
    // slow machine.
    ktw::ScopedTestClock clock;
    Station a, b;
    int answered = 0;
    Responder r(b, 0x5004, [&](const std::vector<BYTE>&, std::vector<BYTE>& reply) {
        reply = {1};
        ++answered;
        return true;
    });
    WORD s = 0;
    IPXOpenSocket(a.task, &s, 0xFF);
    Datagram out;
    out.header[5] = 4;
    std::memcpy(out.header + 6, b.address, 10);
    out.header[16] = 0x50;
    out.header[17] = 0x04;
    BYTE one = 1;
    ECB send = MakeEcb(s, out.header, 30, &one, 1);
    std::memcpy(send.immediateAddress, b.address + 4, 6);

    ktw::ipx::FaultRule dup;
    dup.kind = ktw::ipx::Fault::Duplicate;
    dup.taskId = a.task;
    ktw::ipx::AddFault(dup);
    IPXSendPacket(a.task, &send);
    // One send, two requests: the duplicate is delivered as a datagram of its own, since IPX does
    // not filter repeats.
    EXPECT_TRUE(PumpUntil([&] { return r.requests == 2; }));

    // Clears the rules so that the next part runs with the delay alone.
    ktw::ipx::ClearFaults();
    ktw::ipx::FaultRule delay;
    delay.kind = ktw::ipx::Fault::Delay;
    delay.delayMs = 500;
    ktw::ipx::AddFault(delay);
    IPXSendPacket(a.task, &send);
    // Fifty rounds without moving the clock show that the packet is really held back. After 500 ms
    // it arrives as the third request.
    for (int i = 0; i < 50; ++i) {
        IPXRelinquishControl();
    }
    EXPECT_EQ(r.requests, 2);
    clock.Advance(500);
    EXPECT_TRUE(PumpUntil([&] { return r.requests == 3; }));

    ktw::ipx::ForceCompletion(ktw::ipx::Op::Send, 0xFE);
    IPXSendPacket(a.task, &send);
    EXPECT_TRUE(PumpUntil([&] { return send.inUseFlag == 0; }));
    // The forced code reaches the ECB as if the send had failed.
    EXPECT_EQ(send.completionCode, 0xFE);

    ktw::ipx::FaultRule cut;
    cut.kind = ktw::ipx::Fault::Truncate;
    // One byte of data makes a packet of 31 bytes. Cut to the bare header of 30 it no longer fits
    // its length, and the receiver has to drop it.
    cut.truncateTo = 30;
    ktw::ipx::AddFault(cut);
    unsigned dropped = ktw::ipx::DroppedCount(b.task);
    IPXSendPacket(a.task, &send);
    EXPECT_TRUE(PumpUntil([&] { return ktw::ipx::DroppedCount(b.task) == dropped + 1; }));
    // Two from the duplicate and one from the delay. Neither the forced failure nor the cut packet
    // reached the responder.
    EXPECT_EQ(r.requests, 3);
    IPXCloseSocket(a.task, s);
    (void)answered;
}

namespace {

// The calling side of an SPX connection. Unlike SpxPeer it leaves a used receive buffer unposted,
// so a test can look into it and decide when to give it back.
struct SpxClient {
    Station& st;
    WORD socket = 0;
    WORD connection = 0;
    BYTE connectHeader[42] = {};
    ECB connect{};
    // The ECB comes first, so a pointer to it can be turned into a pointer to the buffer.
    struct Buf {
        ECB ecb;
        BYTE header[42];
        BYTE data[534];
    };
    std::vector<Buf> bufs;
    BYTE sendHeader[42] = {};
    std::vector<BYTE> sendData;
    ECB send{};

    SpxClient(Station& s, int buffers = 4) : st(s), bufs(buffers)
    {
        IPXOpenSocket(st.task, &socket, 0xFF);
        // Receive buffers are posted before connecting, so they are ready for whatever the peer
        // sends first. The vector must keep its size from here on.
        for (auto& b : bufs) {
            b.ecb = MakeEcb(socket, b.header, 42, b.data, 534);
            SPXListenForSequencedPacket(st.task, &b.ecb);
        }
    }
    ~SpxClient() { IPXCloseSocket(st.task, socket); }
    // Gives true once the connection stands. Failure can show in two places: at once in the return
    // value, or later in the completion code of the ECB.
    bool Connect(const Station& peer, WORD peerSocket)
    {
        std::memset(connectHeader, 0, 42);
        // Packet type 5 marks SPX, where the plain datagrams of these tests use 4.
        connectHeader[5] = 5;
        std::memcpy(connectHeader + 6, peer.address, 10);
        // The socket comes in host order and is written high byte first.
        connectHeader[16] = static_cast<BYTE>(peerSocket >> 8);
        connectHeader[17] = static_cast<BYTE>(peerSocket);
        connect = MakeEcb(socket, connectHeader, 42, nullptr, 0);
        std::memcpy(connect.immediateAddress, peer.address + 4, 6);
        if (SPXEstablishConnection(st.task, 3, 0xFF, &connection, &connect) != 0) {
            return false;
        }
        return PumpUntil([&] { return connect.inUseFlag == 0; }) && connect.completionCode == 0;
    }
    // Uses one ECB and one buffer, so the caller has to wait until the ECB is free before sending
    // again.
    void Send(const std::vector<BYTE>& data)
    {
        std::memset(sendHeader, 0, 42);
        sendData = data;
        send = MakeEcb(socket, sendHeader, 42, sendData.data(), static_cast<WORD>(sendData.size()));
        SPXSendSequencedPacket(st.task, connection, &send);
    }
};

} // namespace

TEST_F(IpxTest, SpxConnectSendReceiveAndTerminate)
{
    ktw::ScopedTestClock clock;
    Station a, b;
    SpxPeer peer(b, 0x5010);
    SpxClient c(a);
    ASSERT_TRUE(c.Connect(b, 0x5010));
    ASSERT_TRUE(PumpUntil([&] { return peer.connected; }));
    for (BYTE i = 0; i < 10; ++i) {
        // Message i is i + 1 bytes of the value i, so length and contents both tell which one it
        // is. For i = 2 that is 2, 2, 2.
        c.Send(std::vector<BYTE>(i + 1, i));
        ASSERT_TRUE(PumpUntil([&] { return c.send.inUseFlag == 0; }));
        EXPECT_EQ(c.send.completionCode, 0);
        EXPECT_EQ((c.sendHeader[36] << 8) | c.sendHeader[37], i); // filled in by the interface
    }
    // Needs no further waiting: an SPX send completes when the other side has acknowledged it, so
    // the messages are there already.
    ASSERT_EQ(peer.messages.size(), 10u);
    for (BYTE i = 0; i < 10; ++i) {
        EXPECT_EQ(peer.messages[i], std::vector<BYTE>(i + 1, i));
        EXPECT_EQ(peer.sequences[i], i);
    }
    // The other way, then the peer ends the connection.
    ASSERT_TRUE(peer.Send({7, 7, 7}));
    ASSERT_TRUE(PumpUntil([&] { return peer.SendDone(); }));
    EXPECT_EQ(peer.SendCode(), 0);
    // Acknowledgements use up no receive buffer. After ten messages sent, the first buffer is
    // still the one that takes the first message from the peer.
    EXPECT_EQ(c.bufs[0].ecb.inUseFlag, 0);
    // Bytes 34 and 35 name the connection at the receiving end, so they must match the client's
    // own number.
    EXPECT_EQ(0, std::memcmp(c.bufs[0].header + 34, &c.connection, 2));
    peer.Terminate();
    ASSERT_TRUE(PumpUntil([&] { return peer.TerminateDone(); }));
    EXPECT_EQ(peer.TerminateCode(), 0);
    // The first buffer was not posted again, so the terminate lands in the second.
    EXPECT_EQ(c.bufs[1].ecb.inUseFlag, 0);
    EXPECT_EQ(c.bufs[1].header[31], SPX_DS_TERMINATE);
    // A finished terminate closes both ends, without the client doing anything about it.
    EXPECT_EQ(ktw::ipx::GetCounts().connections, 0u);
}

// Sends eight messages through four kinds of trouble, one message at a time, and expects them to
// arrive once each and in order.
TEST_F(IpxTest, SpxRecoversFromLossDuplicationAndReordering)
{
    ktw::ScopedTestClock clock;
    // With 20 ms per round the retry timers run out within the rounds PumpUntil has.
    g_stepMs = 20;
    ktw::ipx::SetRelinquishHook(StepClock);
    Station a, b;
    SpxPeer peer(b, 0x5011, 8);
    SpxClient c(a);
    ASSERT_TRUE(c.Connect(b, 0x5011));
    // Message 0 passes because of the skip. The next two data packets are lost, which are message
    // 1 and its first repeat, so a later repeat has to get it across.
    ktw::ipx::FaultRule drop;
    drop.kind = ktw::ipx::Fault::Drop;
    drop.taskId = a.task;
    drop.spxDataOnly = true;
    drop.skip = 1;
    drop.count = 2;
    ktw::ipx::AddFault(drop);
    // Here the data arrives but the acknowledgement does not. The sender repeats a packet the peer
    // already has, and the peer must not deliver it twice.
    ktw::ipx::FaultRule lostAck;
    lostAck.kind = ktw::ipx::Fault::Drop;
    lostAck.taskId = b.task;
    lostAck.spxSystemOnly = true;
    lostAck.skip = 4;
    ktw::ipx::AddFault(lostAck);
    ktw::ipx::FaultRule dup;
    dup.kind = ktw::ipx::Fault::Duplicate;
    dup.taskId = a.task;
    dup.spxDataOnly = true;
    dup.skip = 5;
    ktw::ipx::AddFault(dup);
    // Holds one data packet back so that packets pass each other on the way; the peer has to sort
    // this out by sequence number.
    ktw::ipx::FaultRule reorder;
    reorder.kind = ktw::ipx::Fault::Reorder;
    reorder.taskId = a.task;
    reorder.spxDataOnly = true;
    reorder.skip = 6;
    ktw::ipx::AddFault(reorder);
    for (BYTE i = 0; i < 8; ++i) {
        c.Send({i});
        ASSERT_TRUE(PumpUntil([&] { return c.send.inUseFlag == 0; })) << int(i);
        ASSERT_EQ(c.send.completionCode, 0);
    }
    // Exactly eight: more would mean a repeat was delivered, fewer that a loss was not made good.
    ASSERT_EQ(peer.messages.size(), 8u);
    for (BYTE i = 0; i < 8; ++i) {
        EXPECT_EQ(peer.messages[i], std::vector<BYTE>{i});
    }
    // The abort comes directly after the send, with no round in between, so the message is still
    // under way.
    c.Send({99});
    SPXAbortConnection(c.connection);
    EXPECT_EQ(c.send.inUseFlag, 0); // completed before the abort returned
    EXPECT_EQ(c.send.completionCode, SPX_CONNECTION_FAILED);
    // The peer notices through its watchdog.
    ASSERT_TRUE(PumpUntil([&] { return !peer.failures.empty(); }, 20000));
    EXPECT_EQ(peer.failures[0], SPX_CONNECTION_FAILED);
    EXPECT_EQ(ktw::ipx::GetCounts().connections, 0u);
}

TEST_F(IpxTest, TerminateCompletesWhenThePeerIsGone)
{
    ktw::ScopedTestClock clock;
    g_stepMs = 50;
    ktw::ipx::SetRelinquishHook(StepClock);
    Station a;
    SpxClient c(a);
    {
        // Lives in an inner scope, so the station disappears with the connection open and without
        // a terminate being sent.
        Station b;
        SpxPeer peer(b, 0x5012);
        ASSERT_TRUE(c.Connect(b, 0x5012));
    }
    BYTE header[42] = {};
    ECB term = MakeEcb(c.socket, header, 42, nullptr, 0);
    SPXTerminateConnection(a.task, c.connection, &term);
    // The terminate is repeated with nobody there to answer. The ECB must still come back once the
    // retries are used up, or a program would wait for ever on its way out.
    ASSERT_TRUE(PumpUntil([&] { return term.inUseFlag == 0; }, 100000));
    EXPECT_EQ(term.completionCode, SPX_CONNECTION_FAILED);
}

TEST_F(IpxTest, LostTerminateAcknowledgementIsAnsweredAgain)
{
    ktw::ScopedTestClock clock;
    g_stepMs = 50;
    ktw::ipx::SetRelinquishHook(StepClock);
    Station a, b;
    SpxPeer peer(b, 0x5013);
    SpxClient c(a);
    ASSERT_TRUE(c.Connect(b, 0x5013));
    // Added after the connection stands, so the acknowledgement that is lost belongs to the
    // terminate and not to the connecting.
    ktw::ipx::FaultRule lostAck;
    lostAck.kind = ktw::ipx::Fault::Drop;
    lostAck.taskId = b.task;
    lostAck.spxSystemOnly = true;
    ktw::ipx::AddFault(lostAck);
    BYTE header[42] = {};
    ECB term = MakeEcb(c.socket, header, 42, nullptr, 0);
    SPXTerminateConnection(a.task, c.connection, &term);
    ASSERT_TRUE(PumpUntil([&] { return term.inUseFlag == 0; }, 100000));
    // The peer has taken the terminate already when the repeat arrives. It has to acknowledge once
    // more, or this would end as a failed connection like the test before.
    EXPECT_EQ(term.completionCode, 0);
    EXPECT_TRUE(peer.terminated);
}

// ---- two processes over the real UDP path ----------------------------------------------------

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

TEST_F(IpxTest, TwoProcessesExchangeDatagramsAndAnSpxStream)
{
    // Chosen here and passed to the child, so the address the child reports can be checked against
    // it.
    const WORD port = FreeUdpPort();
    std::string program = std::string(KTW_BINARY_DIR) + "/tests/platform/ipx/peer/ipx_peer";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the writing end of the pipe, which is how its "ready"
    // line gets here.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> env = {"KTW_IPX_PORT=" + std::to_string(port), "KTW_IPX_SEGMENT_PORT=0",
                                    "KTW_IPX_ADDRESS=127.0.0.1", "KTW_IPX_NETWORK=00000001"};
    for (char** e = environ; *e; ++e) {
        // Settings inherited from the user's shell are left out, so that just the four given above
        // reach the child.
        if (std::strncmp(*e, "KTW_IPX_", 8) != 0) {
            env.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        // Points into the strings of env, which therefore must not change until the child has been
        // started.
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data()), 0) << program;
    posix_spawn_file_actions_destroy(&fa);
    // With the writing end still open here, the read below would never see the end of the pipe if
    // the child died early.
    close(out[1]);
    FILE* from = fdopen(out[0], "r");
    char line[128] = {};
    // Waits for the child. It prints this line after its sockets are open and its listens posted,
    // so nothing sent from here on comes too early.
    ASSERT_NE(std::fgets(line, sizeof line, from), nullptr);
    fclose(from);
    ASSERT_EQ(std::strncmp(line, "ready", 5), 0) << line;
    BYTE address[10];
    unsigned v[10];
    // %x stores an unsigned int, so the values are read into a wider array and narrowed to bytes
    // afterwards.
    ASSERT_EQ(std::sscanf(line + 5, "%x %x %x %x %x %x %x %x %x %x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                          &v[6], &v[7], &v[8], &v[9]),
              10);
    for (int i = 0; i < 10; ++i) {
        address[i] = static_cast<BYTE>(v[i]);
    }
    EXPECT_EQ((address[4] << 8) | address[5], port); // the node carries the UDP port

    {
        Station a;
        // Connect() wants a Station, so one is made on a's task and its address replaced by the
        // child's. Being adopted, it does not end that task a second time.
        Station far(Station::Adopt{}, a.task);
        std::memcpy(far.address, address, 10);
        // A datagram and its echo.
        WORD s = 0;
        IPXOpenSocket(a.task, &s, 0xFF);
        Datagram in;
        ECB listen = MakeEcb(s, in.header, 30, in.data, sizeof in.data);
        IPXListenForPacket(a.task, &listen);
        Datagram outd;
        outd.header[5] = 4;
        std::memcpy(outd.header + 6, address, 10);
        outd.header[16] = 0x51;
        outd.header[17] = 0x00;
        const char text[] = "across processes";
        // sizeof includes the closing zero, so 17 bytes travel and are compared.
        ECB send = MakeEcb(s, outd.header, 30, const_cast<char*>(text), sizeof text);
        std::memcpy(send.immediateAddress, address + 4, 6);
        IPXSendPacket(a.task, &send);
        ASSERT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
        EXPECT_EQ(0, std::memcmp(in.data, text, sizeof text));
        IPXCloseSocket(a.task, s);

        // An SPX stream, echoed message by message.
        SpxClient c(a, 6);
        ASSERT_TRUE(c.Connect(far, 0x5101));
        for (int i = 0; i < 20; ++i) {
            // The sizes grow from 10 to 10 + 19 * 25 = 485 bytes, which still fits into a receive
            // buffer of 534.
            std::vector<BYTE> msg(static_cast<std::size_t>(10 + i * 25), static_cast<BYTE>(i));
            c.Send(msg);
            ASSERT_TRUE(PumpUntil([&] { return c.send.inUseFlag == 0; }));
            ASSERT_EQ(c.send.completionCode, 0);
            // The echo lands in one of the receive buffers.
            ECB* got = nullptr;
            ASSERT_TRUE(PumpUntil([&] {
                // The buffer used for the previous echo has been posted again, so the one that is
                // free now holds the echo of this message.
                for (auto& b : c.bufs) {
                    if (b.ecb.inUseFlag == 0) {
                        got = &b.ecb;
                        return true;
                    }
                }
                return false;
            }));
            auto* b = reinterpret_cast<SpxClient::Buf*>(got);
            EXPECT_EQ(((b->header[2] << 8) | b->header[3]) - 42, static_cast<int>(msg.size()));
            EXPECT_EQ(0, std::memcmp(b->data, msg.data(), msg.size()));
            // Each direction counts its own packets from 0, so the echo of message i carries
            // number i.
            EXPECT_EQ((b->header[36] << 8) | b->header[37], i);
            // Given back only after the checks, because posting lets the interface overwrite it.
            // Without this the six buffers would run out long before message 20.
            SPXListenForSequencedPacket(a.task, got);
        }
        BYTE header[42] = {};
        ECB term = MakeEcb(c.socket, header, 42, nullptr, 0);
        // The child waits for this and then ends with code 0; without it the child would give up
        // after its time limit with code 1.
        SPXTerminateConnection(a.task, c.connection, &term);
        ASSERT_TRUE(PumpUntil([&] { return term.inUseFlag == 0; }));
        EXPECT_EQ(term.completionCode, 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(IpxTest, SettingsFromTheEnvironment)
{
    setenv("KTW_IPX_NETWORK", "0000CAFE", 1);
    setenv("KTW_IPX_PORT", "40001", 1);
    setenv("KTW_IPX_SEGMENT_PORT", "junk", 1);
    setenv("KTW_IPX_PEERS", "127.0.0.1:4000, 10.0.0.2:213", 1);
    setenv("KTW_IPX_CAPTURE", "/tmp/x.pcap", 1);
    // Read while the variables are set. They are removed before the first check, so a failure
    // cannot leave them to other tests.
    ktw::ipx::Settings s = ktw::ipx::Settings::FromEnvironment();
    for (const char* v : {"KTW_IPX_NETWORK", "KTW_IPX_PORT", "KTW_IPX_SEGMENT_PORT", "KTW_IPX_PEERS", "KTW_IPX_CAPTURE"}) {
        unsetenv(v);
    }
    // The network is read as hexadecimal without a prefix.
    EXPECT_EQ(s.network, 0xCAFEu);
    EXPECT_EQ(s.port, 40001);
    EXPECT_EQ(s.segmentPort, 21300); // a bad value keeps the default
    // The list is split at the comma, and the space after it is not part of the address.
    EXPECT_EQ(s.peers, (std::vector<std::string>{"127.0.0.1:4000", "10.0.0.2:213"}));
    EXPECT_EQ(s.capture, "/tmp/x.pcap");
    // Reads once more with the variables gone, which gives the defaults.
    ktw::ipx::Settings d = ktw::ipx::Settings::FromEnvironment();
    EXPECT_EQ(d.network, 1u);
    EXPECT_EQ(d.address, "127.0.0.1");
    EXPECT_EQ(d.port, 0);
    EXPECT_EQ(d.broadcast, "127.255.255.255");
    EXPECT_TRUE(d.peers.empty());
}

TEST_F(IpxTest, BroadcastGoesToConfiguredPeersWithoutASegment)
{
    Station b;
    ktw::ipx::Settings s = TestSettings();
    // Without a segment port the list of peers is the one way left for a broadcast to reach the
    // other station.
    s.segmentPort = 0;
    char peer[64];
    std::snprintf(peer, sizeof peer, "127.0.0.1:%u", (b.address[4] << 8) | b.address[5]);
    // The second entry cannot be used. It must not keep the station from starting or the good
    // entry from being served.
    s.peers = {peer, "not-an-address"};
    ktw::ipx::SetStationSettings(&s);
    DWORD a = 0;
    ASSERT_EQ(SPXInitialize(&a, 10, 576, nullptr, nullptr, nullptr, nullptr), SPX_INSTALLED);
    ktw::ipx::SetStationSettings(nullptr);
    WORD sock = htons(0x0453);
    IPXOpenSocket(a, &sock, 0xFF);
    IPXOpenSocket(b.task, &sock, 0xFF);
    Datagram in;
    ECB listen = MakeEcb(sock, in.header, 30, in.data, sizeof in.data);
    IPXListenForPacket(b.task, &listen);
    Datagram out;
    out.header[5] = 1;
    // The node is all ones for a broadcast, and the network stays 0, which stands for the sender's
    // own.
    std::memset(out.header + 10, 0xFF, 6);
    std::memcpy(out.header + 16, &sock, 2);
    BYTE rip[10] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    ECB send = MakeEcb(sock, out.header, 30, rip, sizeof rip);
    std::memset(send.immediateAddress, 0xFF, 6);
    IPXSendPacket(a, &send);
    ASSERT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
    EXPECT_EQ(in.header[5], 1);
    IPXCloseSocket(b.task, sock);
    // This station was made without the Station helper, so it has to be ended by hand for the
    // counts in TearDown to be zero.
    IPXSPXDeinit(a);
}

namespace {
// A service routine receives just the ECB, so the task it needs for posting is kept here.
DWORD g_repostTask = 0;
void CountAndRepost(ECB* ecb)
{
    ++g_esrCalls;
    // Posts the ECB from inside its own routine, so the listen is ready again before the interface
    // looks at the next datagram.
    IPXListenForPacket(g_repostTask, ecb);
}
} // namespace

TEST_F(IpxTest, ListenPostedAgainFromItsServiceRoutineTakesTheNextDatagramOfTheSameCall)
{
    ktw::ScopedTestClock clock; // every relinquish reads the sockets
    Station b;
    WORD sb = htons(0x5003);
    ASSERT_EQ(IPXOpenSocket(b.task, &sb, 0xFF), 0);
    Datagram in;
    ECB listen = MakeEcb(sb, in.header, 30, in.data, sizeof in.data);
    listen.ESRAddress = CountAndRepost;
    g_repostTask = b.task;
    ASSERT_EQ(IPXListenForPacket(b.task, &listen), 0);

    // Three datagrams wait in the station's UDP socket before the one call.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memcpy(&to.sin_port, b.address + 4, 2);
    for (int i = 0; i < 3; ++i) {
        // A header of 30 bytes and one of data: checksum 0xFFFF, length 31 and type 4, with the
        // bytes not named set to zero.
        BYTE p[31] = {0xFF, 0xFF, 0, 31, 0, 4};
        std::memcpy(p + 6, b.address, 10);
        std::memcpy(p + 16, &sb, 2);
        p[30] = static_cast<BYTE>(i);
        ASSERT_EQ(sendto(fd, p, sizeof p, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 31);
    }
    close(fd);
    g_esrCalls = 0;
    IPXRelinquishControl();
    // One call must deliver all three. If the listen only counted from the next call on, two of
    // them would be discarded.
    EXPECT_EQ(g_esrCalls, 3);
    // The three datagrams carry 0, 1 and 2 and share one buffer, so the value left is that of the
    // last, which also shows the order.
    EXPECT_EQ(in.data[0], 2);
    IPXCloseSocket(b.task, sb);
}
