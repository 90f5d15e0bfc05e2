// The program's one wait under the renderer is Qt's: a post from another thread, an IPX
// datagram and a Qt event from another thread each end it at once, with no polling slices
// while nothing happens. Real time here (the test clock would make the wait look again every
// 50 ms); the bounds are generous and far below the wait's own limits.
#include "qtfixture.h"

#include "platform/win/waitsources.h"
#include "tests/platform/ipx/peer.h"
#include "tests/support/wait.h"

#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <thread>

using namespace ktwqt;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT WM_FROM_THREAD = WM_USER + 40;
constexpr UINT WM_FALLBACK = WM_USER + 41;

class Wait : public QtTest {
protected:
    Wait()
    {
        ktw::ClearTestClock();
        target = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        Drain();
        ktw::WaitSource counter;
        counter.fds = [this](std::vector<pollfd>&) { ++waits; }; // once for every wait
        counterId = ktw::AddWaitSource(std::move(counter));
        waits = 0;
    }
    ~Wait() override
    {
        if (helper.joinable()) {
            helper.join();
        }
        ktw::RemoveWaitSource(counterId);
    }
    // The program's GetMessage loop until one of the messages; answers which.
    UINT LoopUntil(UINT a, UINT b)
    {
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) {
            if (m.message == a || m.message == b) {
                return m.message;
            }
            DispatchMessage(&m);
        }
        return WM_QUIT;
    }
    static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    HWND target = nullptr;
    int counterId = 0;
    std::atomic<int> waits { 0 };
    std::atomic<Clock::rep> sentAt { 0 };
    std::atomic<bool> answered { false };
    std::thread helper;
};

TEST_F(Wait, APostFromAnotherThreadEndsTheWaitAtOnce)
{
    helper = std::thread([this] {
        std::this_thread::sleep_for(300ms);
        sentAt = Clock::now().time_since_epoch().count();
        PostMessage(target, WM_FROM_THREAD, 0, 0);
    });
    ASSERT_EQ(LoopUntil(WM_FROM_THREAD, WM_FALLBACK), WM_FROM_THREAD);
    EXPECT_LT(Ms(Clock::now() - Clock::time_point(Clock::duration(sentAt.load()))), 100.0);
    EXPECT_LE(waits.load(), 3); // one sleep over the quiet 300 ms, not slices of it
}

// Qt's own wake-ups are part of the wait: an event queued to Qt from another thread is
// handled while the program sleeps, and what it posts to the program ends the sleep.
TEST_F(Wait, AQtEventFromAnotherThreadIsHandledInTheWait)
{
    HWND t = target;
    helper = std::thread([this, t] {
        std::this_thread::sleep_for(200ms);
        sentAt = Clock::now().time_since_epoch().count();
        QMetaObject::invokeMethod(qApp, [t] { PostMessage(t, WM_FROM_THREAD, 0, 0); }, Qt::QueuedConnection);
        // A wait deaf to Qt would sleep until this.
        ktwtest::WaitUntil([this] { return answered.load(); }, 3s);
        PostMessage(t, WM_FALLBACK, 0, 0);
    });
    UINT first = LoopUntil(WM_FROM_THREAD, WM_FALLBACK);
    answered = true;
    ASSERT_EQ(first, WM_FROM_THREAD);
    EXPECT_LT(Ms(Clock::now() - Clock::time_point(Clock::duration(sentAt.load()))), 100.0);
    EXPECT_LE(waits.load(), 3);
}

struct Datagram {
    BYTE header[30] = {};
    BYTE data[546] = {};
};

void Arrived(ECB*) { PostQuitMessage(0); }

// An IPX datagram that arrives while the program's loop sleeps between idle passes wakes it
// long before the idle heartbeat; the idle pass reads it and its routine ends the loop.
TEST_F(Wait, AnIpxDatagramWakesTheLoopBeforeTheHeartbeat)
{
    ipxtest::Station b;
    WORD socket = 0;
    ASSERT_EQ(IPXOpenSocket(b.task, &socket, 0xFF), 0);
    Datagram in;
    ECB listen = ipxtest::MakeEcb(socket, in.header, 30, in.data, sizeof in.data);
    listen.ESRAddress = Arrived;
    IPXListenForPacket(b.task, &listen);
    ktw::SetIdleHandler([](LONG) {
        IPXRelinquishControl();
        return TRUE;
    });
    BYTE node[6];
    std::memcpy(node, b.address + 4, 6);
    helper = std::thread([this, node, socket, network = std::vector<BYTE>(b.address, b.address + 4)] {
        std::this_thread::sleep_for(300ms);
        // "ping" in one IPX packet, sent as any peer on the segment would.
        BYTE packet[34] = { 0xFF, 0xFF, 0, 34, 0, 4 };
        std::memcpy(packet + 6, network.data(), 4);
        std::memcpy(packet + 10, node, 6);
        std::memcpy(packet + 16, &socket, 2);
        std::memcpy(packet + 30, "ping", 4);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        std::memcpy(&to.sin_port, node, 2);
        std::memcpy(&to.sin_addr, node + 2, 4);
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sentAt = Clock::now().time_since_epoch().count();
        ::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
    });
    auto start = Clock::now();
    ktw::RunMessageLoop();
    ktw::SetIdleHandler({});
    EXPECT_EQ(listen.inUseFlag, 0);
    EXPECT_EQ(0, std::memcmp(in.data, "ping", 4));
    EXPECT_LT(Ms(Clock::now() - Clock::time_point(Clock::duration(sentAt.load()))), 250.0);
    EXPECT_LT(Ms(Clock::now() - start), static_cast<double>(ktw::kIdleHeartbeatMs));
    IPXCloseSocket(b.task, socket);
}

} // namespace
