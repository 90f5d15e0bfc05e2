// The program's message queue: sending, posting (from any thread), peeking and dispatching.
#include "platform/ui/core/windowstate.h"

#include <algorithm>

namespace ktw::detail {

// Guards the queue, the quit state and the post counters, since PostMessage may run on any thread.
std::mutex g_queueMutex;
bool g_waiting = false;
std::deque<MSG> g_queue;
bool g_quit = false;
int g_quitCode = 0;
// Counts posted messages and quit requests. PeekMessage copies it to g_postsSeen, so the two
// differ when something was posted after the last peek.
unsigned long long g_posts = 0;
unsigned long long g_postsSeen = 0;
DWORD g_messageTime = 0;

// A window handle of -1 selects messages that have no window, null selects those of any window. A
// range of 0 to 0 lets every message number through; otherwise both ends are included.
bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last)
{
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (m.hwnd) {
            return false;
        }
    } else if (hwnd && m.hwnd != hwnd) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return m.message >= first && m.message <= last;
}

// True for the messages whose dispatch starts a new round of idle work; see DispatchMessage, which
// then resets g_idleCount.
bool IsIdleMessage(const MSG& m) { return m.message != WM_PAINT && m.message != 0x0118; }

} // namespace ktw::detail

using namespace ktw::detail;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The hold stays in a local until the procedure returns, as the procedure may destroy its own
    // window meanwhile.
    auto hold = Hold(hwnd);
    if (!hold || !hold->proc) {
        return 0;
    }
    return hold->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A message without a window skips this check. The map lock is released before the queue lock
    // is taken, so the two are not nested here.
    if (hwnd) {
        std::lock_guard lock(g_mapMutex);
        if (!g_windows.count(reinterpret_cast<std::uintptr_t>(hwnd))) {
            return FALSE;
        }
    }
    bool wake = false;
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.push_back(MSG { hwnd, msg, wParam, lParam, GetTickCount(), {} });
        ++g_posts;
        // Read under the lock, but acted on after it is released, so the woken thread does not run
        // straight into a held mutex.
        wake = g_waiting;
    }
    if (wake) {
        WakeWait();
    }
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    bool wake = false;
    {
        std::lock_guard lock(g_queueMutex);
        // Quitting is a flag and not a queue entry, so PeekMessage can hold WM_QUIT back until no
        // matching message is left in the queue.
        g_quit = true;
        g_quitCode = exitCode;
        ++g_posts;
        wake = g_waiting;
    }
    if (wake) {
        WakeWait();
    }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (!msg) {
        return FALSE;
    }
    {
        std::lock_guard lock(g_queueMutex);
        g_postsSeen = g_posts;
        for (auto it = g_queue.begin(); it != g_queue.end();) {
            if (it->hwnd && !g_windows.count(reinterpret_cast<std::uintptr_t>(it->hwnd))) {
                it = g_queue.erase(it); // its window is gone
                continue;
            }
            if (Matches(*it, hwnd, first, last)) {
                *msg = *it;
                if (remove & PM_REMOVE) {
                    g_queue.erase(it);
                }
                return TRUE;
            }
            ++it;
        }
        // WM_QUIT ignores the message range, so a filtered loop ends too, but a filter on one
        // particular window does not see it.
        if (g_quit && (!hwnd || hwnd == reinterpret_cast<HWND>(-1))) {
            *msg = MSG { nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<LPARAM>(g_quitCode)), 0, GetTickCount(), {} };
            if (remove & PM_REMOVE) {
                g_quit = false;
            }
            return TRUE;
        }
    }
    // WM_PAINT is never taken from a flag-free queue entry here but made up from a window's
    // invalid flag. PM_REMOVE does not clear that flag, so the message comes back until the window
    // is painted or DispatchMessage has finished with it.
    bool wantPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    if (wantPaint) {
        for (HWND t : g_topLevel) {
            std::vector<HWND> stack { t };
            while (!stack.empty()) {
                HWND h = stack.back();
                stack.pop_back();
                Window* w = Get(h);
                // A hidden window ends the walk on its branch: its children are not pushed, so
                // they get no WM_PAINT either.
                if (!w || !(w->style & WS_VISIBLE)) {
                    continue;
                }
                if (w->invalid && (!hwnd || hwnd == h)) {
                    *msg = MSG { h, WM_PAINT, 0, 0, GetTickCount(), {} };
                    return TRUE;
                }
                stack.insert(stack.end(), w->children.begin(), w->children.end());
            }
        }
    }
    // Timers come last, after posted messages, quitting and painting, so a busy queue delays them.
    bool wantTimer = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
    return wantTimer && DueTimer(hwnd, remove & PM_REMOVE, msg);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last)
{
    while (!PeekMessage(msg, hwnd, first, last, PM_REMOVE)) {
        Wait(true);
    }
    return msg->message != WM_QUIT;
}

BOOL WaitMessage()
{
    // Peeks without removing, so the message found is still there for the GetMessage that follows.
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        Wait(true);
    }
    return TRUE;
}

BOOL SetMessageQueue(int size) { return size > 0; }
DWORD GetMessageTime() { return g_messageTime; }
BOOL InSendMessage() { return FALSE; }

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    int vk = static_cast<int>(msg->wParam);
    char ch = 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (vk >= 'A' && vk <= 'Z') {
        // With Ctrl, C gives 0x43 - 0x41 + 1 = 3. Without Ctrl or Shift, A gives 0x41 + 0x20 =
        // 0x61, the small letter.
        ch = ctrl ? static_cast<char>(vk - 'A' + 1) : static_cast<char>(shift ? vk : vk + 0x20);
    } else if (vk >= '0' && vk <= '9') {
        ch = static_cast<char>(vk);
    } else if (vk == VK_SPACE || vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB) {
        ch = static_cast<char>(vk);
    }
    if (!ch) {
        return FALSE;
    }
    {
        std::lock_guard lock(g_queueMutex);
        // Goes to the front, so the character is read before keys already waiting and typed text
        // keeps its order.
        g_queue.push_front(MSG { msg->hwnd, msg->message == WM_SYSKEYDOWN ? static_cast<UINT>(WM_SYSCHAR) : static_cast<UINT>(WM_CHAR),
                                 static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg->lParam, msg->time, {} });
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg) {
        return 0;
    }
    // Set before the handler runs, so that GetMessageTime answers for the message being handled.
    g_messageTime = msg->time;
    if (IsIdleMessage(*msg)) {
        g_idleCount = 0;
        g_idleWanted = true;
    }
    ++g_nestedDispatch;
    // The destructor lowers the nesting count on every return path below.
    struct Leave {
        ~Leave() { --g_nestedDispatch; }
    } leave;
    // A timer with a callback goes straight to it and bypasses the window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) {
        return 0;
    }
    LRESULT r = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // Looked up again, because the window may have been destroyed while it handled the
        // message.
        if (Window* w = Get(msg->hwnd)) {
            w->invalid = false; // a window that did not paint is not asked again
        }
    }
    return r;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc || !IsWindow(hwnd)) {
        return 0;
    }
    auto hold = Hold(hwnd);
    return proc(hwnd, msg, wParam, lParam);
}

namespace ktw {

std::size_t QueueLength()
{
    std::lock_guard lock(g_queueMutex);
    return g_queue.size();
}

} // namespace ktw
