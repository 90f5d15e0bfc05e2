// The program's one wait: how long it may sleep, what wakes it, and the idle loop's shape.
#include "helpers.h"

#include "platform/win/waitsources.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ktwtest;

namespace {

class Wait : public CoreTest {
protected:
    ~Wait() override { ktw::ResetWaitSources(); }
};

void NoTimer(HWND, UINT, UINT_PTR, DWORD) {}

TEST_F(Wait, SleepsToTheNextTimerOrSourceDeadlineAndAtMostTheHeartbeatBetweenIdlePasses)
{
    struct Case {
        UINT timer;       // 0: none
        DWORD advance;    // test time passed after setting it
        int sourceDue;    // -1: no source deadline
        int blocking;     // expected NextWaitTimeout(true)
        int idle;         // expected NextWaitTimeout(false)
    };
    const Case cases[] = {
        { 0, 0, -1, -1, 1000 },
        { 300, 0, -1, 300, 300 },
        { 300, 120, -1, 180, 180 },
        { 300, 400, -1, 0, 0 },      // overdue: at once
        { 5000, 0, -1, 5000, 1000 }, // the heartbeat comes first between idle passes
        { 0, 0, 40, 40, 40 },        // an SPX timer
        { 300, 0, 2500, 300, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer << " advance " << c.advance << " source " << c.sourceDue);
        ktw::ResetWaitSources();
        UINT_PTR id = 0;
        if (c.timer) {
            id = SetTimer(nullptr, 0, c.timer, NoTimer);
        }
        ktw::AdvanceTestClock(c.advance);
        if (c.sourceDue >= 0) {
            ktw::WaitSource s;
            s.nextDue = [due = c.sourceDue](DWORD& ms) {
                ms = static_cast<DWORD>(due);
                return true;
            };
            ktw::AddWaitSource(std::move(s));
        }
        EXPECT_EQ(ktw::NextWaitTimeout(true), c.blocking);
        EXPECT_EQ(ktw::NextWaitTimeout(false), c.idle);
        if (id) {
            KillTimer(nullptr, id);
        }
    }
}

TEST_F(Wait, APostFromAnotherThreadWakesTheDefaultWait)
{
    ktw::SetWaitHook(nullptr); // the program's own wait, not the driver's script
    ktw::ClearTestClock();     // no timer: the wait has no time limit
    std::thread poster([this] { PostMessage(parent, WM_USER + 7, 42, 0); });
    MSG msg {};
    while (GetMessage(&msg, nullptr, 0, 0) && msg.message != WM_USER + 7) {
        DispatchMessage(&msg);
    }
    poster.join();
    EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(Wait, InputNobodyTakesWakesTheWaitOnceOnly)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    std::uint64_t taken = 0;
    ktw::WaitSource s;
    s.fds = [&](std::vector<pollfd>& fds) { fds.push_back({ pipeFds[0], POLLIN, 0 }); };
    s.activity = [&] { return taken; };
    ktw::AddWaitSource(std::move(s));
    EXPECT_TRUE(ktw::PollWaitSources(0));
    EXPECT_FALSE(ktw::PollWaitSources(0)); // still unread (a dialog runs): no spin on it
    ++taken;                               // someone looked at it
    EXPECT_TRUE(ktw::PollWaitSources(0));
    char c;
    ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
    ++taken;
    EXPECT_FALSE(ktw::PollWaitSources(0));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST_F(Wait, IdlePassesFollowAtOnceWhileTheyTakeInputAndWaitAfterAQuietOne)
{
    std::uint64_t activity = 0;
    ktw::WaitSource s;
    s.activity = [&] { return activity; };
    ktw::AddWaitSource(std::move(s));
    std::vector<std::string> log;
    int pass = 0;
    ktw::SetIdleHandler([&](LONG count) {
        log.push_back("idle " + std::to_string(count));
        if (++pass <= 3) {
            ++activity; // a burst: each pass reads some of it
        }
        return TRUE;
    });
    int waits = 0;
    ktw::SetWaitHook([&](bool mayBlock) {
        log.push_back(mayBlock ? "block" : "wait");
        if (++waits == 2) {
            PostQuitMessage(0);
        }
        return true;
    });
    EXPECT_EQ(ktw::RunMessageLoop(), 0);
    EXPECT_EQ(log, (std::vector<std::string> { "idle 0", "idle 1", "idle 2", "idle 3", "wait", "idle 4", "wait" }));
}

// A loopback UDP socket that datagrams are sent to, as a station's IPX socket.
struct UdpSocket {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    UdpSocket()
    {
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    }
    ~UdpSocket() { close(fd); }
};

// What the two threads of the test share, with a condition to wait for.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool asleep = false; // the loop sleeps in its wait after a quiet idle pass
    bool served = false;
    template <class Predicate> bool WaitFor(Predicate p, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, p);
    }
    void Set(bool& flag)
    {
        std::lock_guard lock(mutex);
        flag = true;
        changed.notify_all();
    }
};

TEST_F(Wait, ALoopWhoseIdleHandlerWentQuietServesADatagramThatArrivesLaterWithNoMessage)
{
    ktw::SetWaitHook(nullptr); // the program's own wait
    ktw::ClearTestClock();     // no timer: only input ends the wait
    UdpSocket station;
    std::uint64_t taken = 0;
    ktw::WaitSource s;
    s.fds = [&](std::vector<pollfd>& fds) { fds.push_back({ station.fd, POLLIN, 0 }); };
    s.activity = [&] { return taken; };
    ktw::AddWaitSource(std::move(s));
    Shared shared;
    bool quiet = false;
    std::chrono::steady_clock::time_point servedAt;
    // As the logger's: the handler takes what arrived and wants more passes only while it
    // takes something.
    ktw::SetIdleHandler([&](LONG) {
        char buf[64];
        bool any = false;
        while (recv(station.fd, buf, sizeof buf, 0) > 0) {
            ++taken;
            any = true;
        }
        if (any && quiet) {
            servedAt = std::chrono::steady_clock::now();
            shared.Set(shared.served);
            PostQuitMessage(0);
        }
        quiet = quiet || !any;
        return any ? TRUE : FALSE;
    });
    ktw::SetWaitPoller([&](pollfd* fds, nfds_t count, int timeoutMs) {
        if (quiet && timeoutMs != 0) {
            shared.Set(shared.asleep);
        }
        return ::poll(fds, count, timeoutMs);
    });
    std::chrono::steady_clock::time_point sentAt;
    std::thread sender([&] {
        if (!shared.WaitFor([&] { return shared.asleep; }, std::chrono::seconds(5))) {
            PostQuitMessage(2);
            return;
        }
        int out = socket(AF_INET, SOCK_DGRAM, 0);
        sentAt = std::chrono::steady_clock::now();
        sendto(out, "trap", 4, 0, reinterpret_cast<const sockaddr*>(&station.address), sizeof station.address);
        close(out);
        if (!shared.WaitFor([&] { return shared.served; }, std::chrono::seconds(5))) {
            PostQuitMessage(1); // never served: end the loop
        }
    });
    int messagesAfterQuiet = 0;
    int code = ktw::RunMessageLoop([&](MSG&) {
        messagesAfterQuiet += quiet ? 1 : 0;
        return false;
    });
    sender.join();
    ktw::SetWaitPoller({});
    ktw::SetIdleHandler(nullptr);
    EXPECT_EQ(code, 0) << (code == 1 ? "the datagram was not served" : "the loop never went to sleep");
    EXPECT_EQ(messagesAfterQuiet, 0);
    EXPECT_EQ(taken, 1u);
    if (code == 0) {
        EXPECT_LT(servedAt - sentAt, std::chrono::milliseconds(500));
    }
}

// Posts a message and pumps the queue inside its handler, as a progress loop does.
LRESULT PumpingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static std::vector<int>* seen = nullptr;
    if (msg == WM_USER) {
        seen = reinterpret_cast<std::vector<int>*>(lParam);
        seen->push_back(ktw::NestedDispatchCount());
        PostMessage(hwnd, WM_USER + 1, 0, 0);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&m);
        }
        return 0;
    }
    if (msg == WM_USER + 1) {
        seen->push_back(ktw::NestedDispatchCount());
        seen->push_back(ktw::InMessagePump() ? 1 : 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Wait, TheCoreCountsDispatchesNestedInAHandlersPump)
{
    HWND w = CreateClassWindow({ .className = "Pumping", .proc = PumpingProc, .style = WS_OVERLAPPED });
    std::vector<int> seen;
    PostMessage(w, WM_USER, 0, reinterpret_cast<LPARAM>(&seen));
    driver.Drain();
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 1 }));
    EXPECT_EQ(ktw::NestedDispatchCount(), 0);
    EXPECT_FALSE(ktw::InMessagePump());
}

} // namespace
