// The stations' part in the program's one wait: activity count, wait source, announced waits.
#include <gtest/gtest.h>

#include <chrono>

#include "peer.h"
#include "platform/win/waitsources.h"

using namespace ipxtest;

namespace {

struct Datagram {
    BYTE header[30] = {};
    BYTE data[546] = {};
};

// Sends "ping" from a to b's socket sb.
void SendPing(Station& a, WORD sa, Station& b, WORD sb, ECB& send, Datagram& out)
{
    out.header[5] = 4;
    std::memcpy(out.header + 6, b.address, 10);
    std::memcpy(out.header + 16, &sb, 2);
    static char text[] = "ping";
    send = MakeEcb(sa, out.header, 30, text, 4);
    std::memcpy(send.immediateAddress, b.address + 4, 6);
    IPXSendPacket(a.task, &send);
}

TEST(IpxWait, StationsAreAWaitSourceWhoseActivityMovesWithTraffic)
{
    std::size_t before = ktw::WaitSourceCount();
    {
        Station a, b;
        EXPECT_EQ(ktw::WaitSourceCount(), before + 1); // one source for every station
        WORD sa = 0, sb = 0;
        ASSERT_EQ(IPXOpenSocket(a.task, &sa, 0xFF), 0);
        ASSERT_EQ(IPXOpenSocket(b.task, &sb, 0xFF), 0);
        Datagram in, out;
        ECB listen = MakeEcb(sb, in.header, 30, in.data, sizeof in.data);
        std::uint64_t start = ktw::ipx::ActivityCount();
        IPXListenForPacket(b.task, &listen);
        EXPECT_GT(ktw::ipx::ActivityCount(), start); // posted again
        for (int i = 0; i < 20; ++i) {
            IPXRelinquishControl();
        }
        std::uint64_t quiet = ktw::ipx::ActivityCount();
        for (int i = 0; i < 20; ++i) {
            IPXRelinquishControl();
        }
        EXPECT_EQ(ktw::ipx::ActivityCount(), quiet); // nothing moves without traffic
        ECB send;
        SendPing(a, sa, b, sb, send, out);
        ASSERT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
        EXPECT_GE(ktw::ipx::ActivityCount(), quiet + 3); // sent, read, received
        IPXCloseSocket(a.task, sa);
        IPXCloseSocket(b.task, sb);
    }
    EXPECT_EQ(ktw::WaitSourceCount(), before);
}

TEST(IpxWait, AnnouncedWaitEndsWithTheDatagramAndAtAPassedDeadline)
{
    Station a, b;
    WORD sa = 0, sb = 0;
    ASSERT_EQ(IPXOpenSocket(a.task, &sa, 0xFF), 0);
    ASSERT_EQ(IPXOpenSocket(b.task, &sb, 0xFF), 0);
    Datagram in, out;
    ECB listen = MakeEcb(sb, in.header, 30, in.data, sizeof in.data);
    IPXListenForPacket(b.task, &listen);
    ECB send;
    SendPing(a, sa, b, sb, send, out);
    {
        // A minute's deadline: the call returns as soon as the datagram is there.
        ktw::ipx::WaitDeadline wait(GetTickCount() + 60000);
        for (int i = 0; i < 4 && listen.inUseFlag; ++i) {
            IPXRelinquishControl();
        }
        EXPECT_EQ(listen.inUseFlag, 0);
        EXPECT_EQ(0, std::memcmp(in.data, "ping", 4));
    }
    {
        ktw::ipx::WaitDeadline wait(GetTickCount() - 5); // passed: no sleep at all
        IPXRelinquishControl();
    }
    IPXCloseSocket(a.task, sa);
    IPXCloseSocket(b.task, sb);
}

TEST(IpxWait, TheNextSpxTimerIsTheConnectRetransmission)
{
    ktw::ScopedTestClock clock;
    Station a;
    WORD sa = 0;
    ASSERT_EQ(IPXOpenSocket(a.task, &sa, 0xFF), 0);
    DWORD ms = 0;
    EXPECT_FALSE(ktw::ipx::NextTimerDue(ms));
    BYTE header[42] = {};
    std::memcpy(header + 6, a.address, 4); // nobody on the far side
    header[10] = 0x02;
    header[16] = 0x55;
    ECB connect = MakeEcb(sa, header, 42, nullptr, 0);
    std::memcpy(connect.immediateAddress, a.address + 4, 6);
    WORD id = 0;
    ASSERT_EQ(SPXEstablishConnection(a.task, 2, 0, &id, &connect), 0);
    ASSERT_TRUE(ktw::ipx::NextTimerDue(ms));
    EXPECT_EQ(ms, 500u);
    clock.Advance(200);
    ASSERT_TRUE(ktw::ipx::NextTimerDue(ms));
    EXPECT_EQ(ms, 300u);
    DWORD viaSources = 0;
    ASSERT_TRUE(ktw::NextWaitSourceDue(viaSources));
    EXPECT_EQ(viaSources, 300u);
    SPXAbortConnection(id);
    IPXCloseSocket(a.task, sa);
}

} // namespace

namespace {

// A datagram from outside the process, so that no completion of ours comes with it.
void SendRaw(const Station& to, WORD socket)
{
    BYTE p[34] = {};
    p[0] = p[1] = 0xFF;
    p[3] = sizeof p;
    p[5] = 4;
    std::memcpy(p + 6, to.address, 10);
    std::memcpy(p + 16, &socket, 2);
    std::memcpy(p + 30, "ping", 4);
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    std::memcpy(&dest.sin_port, to.address + 4, 2);
    std::memcpy(&dest.sin_addr, to.address + 6, 4);
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sendto(fd, p, sizeof p, 0, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
    close(fd);
}

// A station with one listen posted on its socket.
class IpxListening : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(IPXOpenSocket(b.task, &sb, 0xFF), 0);
        listen = MakeEcb(sb, in.header, 30, in.data, sizeof in.data);
        IPXListenForPacket(b.task, &listen);
    }
    void TearDown() override { IPXCloseSocket(b.task, sb); }
    Station b;
    WORD sb = 0;
    Datagram in;
    ECB listen {};
};

TEST_F(IpxListening, InputTheProgramsWaitFoundIsStillReadByTheNextRelinquish)
{
    for (int i = 0; i < 3; ++i) {
        IPXRelinquishControl(); // quiet calls: the next one looks only through its wait
    }
    SendRaw(b, sb);
    ASSERT_TRUE(ktw::PollWaitSources(1000)); // the program's wait sees the datagram, reads nothing
    for (int i = 0; i < 3 && listen.inUseFlag; ++i) {
        IPXRelinquishControl();
    }
    EXPECT_EQ(listen.inUseFlag, 0);
    EXPECT_EQ(0, std::memcmp(in.data, "ping", 4));
}

// A program that serves a stream of datagrams gives control once per listener it looks at:
// the quiet calls right after a datagram return at once, and only an idle caller sleeps its
// millisecond (measured on the real clock, as the sleeping is the real clock's).
TEST_F(IpxListening, QuietCallsRightAfterADatagramReturnAtOnce)
{
    using Clock = std::chrono::steady_clock;
    auto quietMs = [](int calls) {
        auto start = Clock::now();
        for (int i = 0; i < calls; ++i) {
            IPXRelinquishControl();
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    SendRaw(b, sb);
    ASSERT_TRUE(PumpUntil([&] { return listen.inUseFlag == 0; }));
    EXPECT_LT(quietMs(32), 24.0); // sleeping, they would take 32 ms at least
    quietMs(64);                  // the stream has ended
    EXPECT_GE(quietMs(10), 9.0);
}

} // namespace
