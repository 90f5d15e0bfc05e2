// Message loops (the outermost one with idle passes, modal loops), waiting, and timers.
#include "platform/ui/core/windowstate.h"

#include "platform/ui/core/dialog.h"
#include "platform/win/waitsources.h"

#include <algorithm>
#include <chrono>

#include <sys/eventfd.h>
#include <unistd.h>

namespace ktw::detail {

std::vector<Timer> g_timers;
// Source of ids for timers without a window; KillTimer does not give ids back.
UINT_PTR g_nextTimerId = 0x7F00;
IdleHandler g_idle;
WaitHook g_wait;
int g_modalDepth = 0;
int g_mainLoops = 0;
LONG g_idleCount = 0;
// Cleared when the idle handler answers that it is done, which stops further passes until
// something sets it again, such as input in TakeMessageOrInput.
bool g_idleWanted = true;
int g_nestedDispatch = 0;

// A null filter accepts every timer, -1 only timers without a window, and another handle only that
// window's. The first due timer in list order wins, even if a later one has waited longer.
bool DueTimer(HWND filter, bool remove, MSG* msg)
{
    DWORD now = GetTickCount();
    for (auto& t : g_timers) {
        if (filter && filter != reinterpret_cast<HWND>(-1) && t.hwnd != filter) {
            continue;
        }
        if (filter == reinterpret_cast<HWND>(-1) && t.hwnd) {
            continue;
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, so 32 ms have passed.
        if (static_cast<DWORD>(now - t.start) >= t.elapse) {
            msg->hwnd = t.hwnd;
            msg->message = WM_TIMER;
            msg->wParam = t.id;
            msg->lParam = reinterpret_cast<LPARAM>(t.proc);
            msg->time = now;
            msg->pt = {};
            if (remove) {
                // The next period counts from now, not from when the timer was due, so a late
                // timer yields one message instead of a burst. A peek without removal leaves it
                // due.
                t.start = now;
            }
            return true;
        }
    }
    return false;
}

int PostEventFd()
{
    // One descriptor serves the whole process. It is non-blocking, so neither waking nor draining
    // can stall the caller.
    static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void WakeWait()
{
    std::uint64_t one = 1;
    if (write(PostEventFd(), &one, sizeof one) < 0) {
        // the counter is full: the waiter wakes anyway
    }
}

bool Wait(bool mayBlock)
{
    if (g_wait) {
        // Calling a copy keeps the running function alive if it replaces the hook through
        // SetWaitHook.
        auto hook = g_wait;
        return hook(mayBlock);
    }
    return ktw::DefaultWait(mayBlock);
}

} // namespace ktw::detail

using namespace ktw::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (hwnd && !IsWindow(hwnd)) {
        return 0;
    }
    // With a period of 0 the timer would be due at every look.
    elapse = std::max<UINT>(1, elapse);
    if (hwnd) {
        // A second call with the same window and id restarts the existing timer with the new
        // period and procedure.
        for (auto& t : g_timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t.elapse = elapse;
                t.start = GetTickCount();
                t.proc = proc;
                return id ? id : 1;
            }
        }
        g_timers.push_back(Timer { hwnd, id, elapse, GetTickCount(), proc });
        // An id of 0 is stored as it is, but 1 is answered because 0 means failure.
        return id ? id : 1;
    }
    // Without a window the given id counts only if it names a live timer; otherwise a new id is
    // made, which the caller must keep for KillTimer.
    for (auto& t : g_timers) {
        if (!t.hwnd && t.id == id && id) {
            t.elapse = elapse;
            t.start = GetTickCount();
            t.proc = proc;
            return id;
        }
    }
    UINT_PTR nid = g_nextTimerId++;
    g_timers.push_back(Timer { nullptr, nid, elapse, GetTickCount(), proc });
    return nid;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g_timers.end()) {
        return FALSE;
    }
    g_timers.erase(it);
    return TRUE;
}

namespace ktw {

void SetIdleHandler(IdleHandler handler) { g_idle = std::move(handler); }
void SetWaitHook(WaitHook hook) { g_wait = std::move(hook); }
int ModalDepth() { return g_modalDepth; }
int NestedDispatchCount() { return g_nestedDispatch; }
bool InMessagePump() { return g_nestedDispatch > 1; }

// Takes the nearest of the next timer, the next wait source and, when blocking is not allowed, the
// idle heartbeat. The answer is in poll's terms: 0 returns at once and -1 waits without limit.
int NextWaitTimeout(bool mayBlock)
{
    DWORD best = 0;
    bool any = NextTimerDue(best);
    DWORD due = 0;
    if (NextWaitSourceDue(due)) {
        best = any ? std::min(best, due) : due;
        any = true;
    }
    if (!mayBlock) {
        best = any ? std::min(best, kIdleHeartbeatMs) : kIdleHeartbeatMs;
        any = true;
    }
    // The cap keeps a large DWORD from turning into a negative int, which would mean an endless
    // wait.
    return any ? static_cast<int>(std::min<DWORD>(best, 0x7FFFFFFF)) : -1;
}

bool DefaultWait(bool mayBlock, std::span<pollfd> extra)
{
    {
        // The check for new posts and the setting of g_waiting share one lock, so a post made
        // under that lock is either noticed here or finds the flag set.
        std::lock_guard lock(g_queueMutex);
        if (g_posts != g_postsSeen) {
            return true; // something came after the last look
        }
        g_waiting = true;
    }
    int timeout = NextWaitTimeout(mayBlock);
    if (TestClockActive() && timeout != 0) {
        // Test time does not pass by itself: look again soon for posts and clock moves.
        timeout = mayBlock ? 50 : 1;
    }
    static std::vector<pollfd> fds;
    // Entry 0 is the wake descriptor and the caller's follow, which is why extra[i] is answered
    // from fds[i + 1] below.
    fds.assign(1, pollfd { PostEventFd(), POLLIN, 0 });
    fds.insert(fds.end(), extra.begin(), extra.end());
    PollWaitSources(timeout, fds);
    {
        std::lock_guard lock(g_queueMutex);
        g_waiting = false;
    }
    if (fds[0].revents & POLLIN) {
        std::uint64_t n;
        // Reading sets the counter back to zero; otherwise the next poll would return at once.
        if (read(PostEventFd(), &n, sizeof n) < 0) {
            // already drained
        }
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        extra[i].revents = fds[i + 1].revents;
    }
    return true;
}
int LoopDepth() { return g_modalDepth + g_mainLoops; }

// True means that a pass was run, not that the handler wants another. Idle work waits while
// messages are queued or a modal or inner loop is running.
bool RunIdlePass()
{
    MSG m;
    if (g_modalDepth > 0 || g_mainLoops > 1 || !g_idle || !g_idleWanted || PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        return false;
    }
    // A copy, so that the handler may call SetIdleHandler while it runs.
    auto handler = g_idle;
    if (!handler(g_idleCount++)) {
        g_idleWanted = false;
    }
    return true;
}

namespace {

bool IdleMayRun() { return g_mainLoops == 1 && g_modalDepth == 0 && g_idle; }

// GetMessage for the outermost loop: answers false, with the queue still empty, when a wait
// ended on input of a wait source (an IPX datagram). No window message comes for that
// input, so the idle handler, which takes it, is given another pass even after it had
// answered that it wanted no more.
bool TakeMessageOrInput(MSG& msg)
{
    while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        std::uint64_t ready = WaitSourceReadyCount();
        Wait(true);
        if (WaitSourceReadyCount() != ready && IdleMayRun()) {
            g_idleWanted = true;
            return false;
        }
    }
    return true;
}

} // namespace

// Alternates between idle passes while the queue is empty, a wait for the next message, and
// dispatching until the queue is empty again. preTranslate answers true for a message it has
// consumed.
int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate)
{
    ++g_mainLoops;
    MSG msg {};
    for (;;) {
        while (IdleMayRun() && g_idleWanted && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Another pass at once while the last one took input (IPX datagrams); after a
            // quiet pass the loop sleeps until input, a timer or the heartbeat.
            std::uint64_t before = WaitSourceActivity();
            RunIdlePass();
            if (g_idleWanted && WaitSourceActivity() == before) {
                Wait(false);
            }
        }
        if (!TakeMessageOrInput(msg)) {
            // No message was taken, so msg must not be dispatched; going back gives the idle
            // handler its pass.
            continue;
        }
        do {
            if (msg.message == WM_QUIT) {
                // The quit message ends this loop only and is not posted again, unlike in
                // RunModalLoop.
                --g_mainLoops;
                return static_cast<int>(msg.wParam);
            }
            if (!preTranslate || !preTranslate(msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        } while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    }
}

// Runs until done() answers true and then answers true; false means that WM_QUIT ended it. done()
// is asked before each message, so a handler that ends the dialog stops the loop before another is
// taken.
bool RunModalLoop(HWND dialog, HWND owner, const std::function<bool()>& done)
{
    ++g_modalDepth;
    int outerDispatch = g_nestedDispatch; // a modal loop is not a pump of the handler it runs in
    g_nestedDispatch = 0;
    bool ok = true;
    bool announced = false;
    MSG msg {};
    while (!done()) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!announced && owner && IsWindow(owner)) {
                announced = true;
                SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
                // The owner hears of idleness once each time the queue runs dry. Its handler may
                // have posted messages or ended the dialog, so both are checked again before
                // sleeping.
                continue;
            }
            Wait(true);
            continue;
        }
        announced = false;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loops outside
            ok = false;
            break;
        }
        // The dialog gets the first chance at keyboard handling, but it may have been destroyed by
        // an earlier message, so its handle is tested each time.
        if (!dialog || !IsWindow(dialog) || !IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    --g_modalDepth;
    g_nestedDispatch = outerDispatch;
    return ok;
}

std::size_t TimerCount() { return g_timers.size(); }

bool NextTimerDue(DWORD& ms)
{
    if (g_timers.empty()) {
        return false;
    }
    DWORD now = GetTickCount();
    DWORD best = 0xFFFFFFFFu;
    for (const auto& t : g_timers) {
        DWORD passed = now - t.start;
        // An overdue timer counts as 0, so the wait ends at once; one of 100 ms started 30 ms ago
        // gives 70.
        best = std::min<DWORD>(best, passed >= t.elapse ? 0 : t.elapse - passed);
    }
    ms = best;
    return true;
}

} // namespace ktw
