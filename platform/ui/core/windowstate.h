// State of the window manager shared by its source files (windows, queue, loops, focus).
#pragma once
#include "platform/ui/core/internal.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace ktw::detail {

// Windows and classes (window.cpp)
extern std::mutex g_mapMutex; // guards g_windows against PostMessage from other threads
extern std::map<std::uintptr_t, std::shared_ptr<Window>> g_windows;
extern std::uintptr_t g_nextHandle;
extern std::vector<HWND> g_topLevel; // z-order, top first
extern std::vector<std::shared_ptr<ClassInfo>> g_classes;
extern Window g_desktop;
inline const HWND kDesktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));
extern ChangeListener g_globalListener;
extern UINT g_exitRequest;

// Geometry (geometry.cpp)
extern int g_screenX;
extern int g_screenY;
extern int g_defaultPos;

// The queue (queue.cpp)
extern std::mutex g_queueMutex;
extern bool g_waiting; // the thread sleeps in the wait: a post from another thread wakes it
extern std::deque<MSG> g_queue;
extern bool g_quit;
extern int g_quitCode;
extern unsigned long long g_posts;     // messages posted so far (and quits)
extern unsigned long long g_postsSeen; // as far as the last look at the queue
extern DWORD g_messageTime;

// Loops and timers (loop.cpp)
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    DWORD start;
    TIMERPROC proc;
};
extern std::vector<Timer> g_timers;
extern UINT_PTR g_nextTimerId;
extern IdleHandler g_idle;
extern WaitHook g_wait;
extern int g_modalDepth;
extern int g_mainLoops;
extern LONG g_idleCount;
extern bool g_idleWanted;
extern int g_nestedDispatch; // dispatches running since the innermost loop began

// Focus and activation (focus.cpp)
extern HWND g_focus;
extern HWND g_active;
extern HWND g_capture;
extern std::map<HWND, HWND> g_lastPopup; // owner -> its last active popup
extern std::set<int> g_keysDown;

std::shared_ptr<ClassInfo> FindClass(LPCSTR name);
void Notify(HWND hwnd, Change what);
RECT Insets(const Window& w);
POINT ClientOrigin(HWND hwnd);
void SendSizeMove(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
void ActivateNextAfter(HWND gone);
bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last);
bool IsIdleMessage(const MSG& m);
bool DueTimer(HWND filter, bool remove, MSG* msg);
bool Wait(bool mayBlock);
void WakeWait(); // from any thread

} // namespace ktw::detail
