// Windows addressed by handles, window classes and procedures, messages sent and posted,
// the message loop with idle detection, timers on the tick count, focus and activation.
//
// One program = one thread = one queue. Handles are never reused while the program runs,
// so a stale handle is simply not a window (IsWindow answers FALSE and messages to it are
// dropped). PostMessage may be called from any thread; everything else from the thread
// that runs the windows.
#pragma once
#include "platform/ui/core/messages.h"

#include <functional>
#include <span>
#include <string>

#include <poll.h>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Classes
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR name, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCSTR name, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPSTR buffer, int size);
LONG_PTR GetClassLongPtr(HWND hwnd, int index);
#define GCLP_HICON (-14)
#define GCLP_HCURSOR (-12)
#define GCLP_WNDPROC (-24)

// Windows
HWND CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE inst, LPVOID param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                    HMENU menu, HINSTANCE inst, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
BOOL IsChild(HWND parent, HWND hwnd);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindow(LPCSTR cls, LPCSTR title);
HWND GetDesktopWindow();
HWND GetLastActivePopup(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
int GetDlgCtrlID(HWND hwnd);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);

BOOL EnableWindow(HWND hwnd, BOOL enable); // answers whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);       // answers whether it was visible before
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect); // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count);
int GetSystemMetrics(int index);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
SHORT GetKeyState(int vk);

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
BOOL FlashWindow(HWND hwnd, BOOL invert);

// Messages
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
BOOL SetMessageQueue(int size);
DWORD GetMessageTime();
BOOL InSendMessage();
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Timers: due when GetTickCount has moved by the period since the timer was set or last
// fired; WM_TIMER is produced when no posted message waits, one per timer at a time.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

BOOL ExitWindows(DWORD reserved, UINT code);
#define EW_RESTARTWINDOWS 0x42
#define EW_REBOOTSYSTEM 0x43

namespace ktw {

// What changed on a window, for the renderer that mirrors the tree and for tests.
enum class Change {
    Created,
    Destroyed,
    Text,
    Style,    // enabled, visible, minimised, maximised or other style bits
    Geometry,
    Parent,
    Content,  // items of a list or combo box, an edit's text, a static's icon
    Selection,
    Check,    // button check state
    Scroll,
    Focus,
    Activation,
    Menu,     // the window's menu or an item of it
    Font,
    Paint,    // invalidated
};
using ChangeListener = std::function<void(HWND, Change)>;
// Per-window listener (one per window, replaced by a new one; empty removes it).
void SetChangeListener(HWND hwnd, ChangeListener listener);
// Listener for every window (the renderer).
void SetGlobalChangeListener(ChangeListener listener);
void NotifyChange(HWND hwnd, Change what); // for controls built on the core

// Idle processing. A program's idle handler (count = passes since the last message; it
// answers whether it wants more idle time) runs only in the outermost message loop
// (RunMessageLoop) and only while the queue is empty; modal loops never call it.
using IdleHandler = std::function<BOOL(LONG count)>;
void SetIdleHandler(IdleHandler handler);
// The outermost loop: idle passes while the queue is empty, then messages, until WM_QUIT;
// answers the quit code. preTranslate may take a message (accelerators, dialogs). A handler
// that has had enough gets passes again after the next message, or when a wait ends on input
// of a wait source (platform/win/waitsources.h), which brings no message of its own.
int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate = {});
// One idle pass as the outermost loop would run it now: nothing when the queue is not
// empty or a modal loop runs; answers whether the handler ran.
bool RunIdlePass();
int ModalDepth(); // modal loops (dialogs, message boxes) now running
int LoopDepth();  // message loops now running: RunMessageLoop and modal loops
// Runs a modal loop until done() is true or WM_QUIT (which it posts again); the owner's
// WM_ENTERIDLE is sent when the queue is empty. Answers false after WM_QUIT.
bool RunModalLoop(HWND dialog, HWND owner, const std::function<bool()>& done);

// Waiting for messages. When the queue is empty a loop calls the wait hook with mayBlock
// true (GetMessage) or false (between idle passes); the hook answers whether something may
// have arrived. The renderer waits for input there; the test driver runs its script.
// Without a hook the loop calls DefaultWait.
using WaitHook = std::function<bool(bool mayBlock)>;
void SetWaitHook(WaitHook hook);
// PeekMessage finding nothing runs this once (not inside itself) and looks again: the
// renderer takes a person's input there without blocking, so a pump sees its Cancel.
using PeekHook = std::function<void()>;
void SetPeekHook(PeekHook hook);
// Between idle passes the wait lasts at most this long (the idle handler's heartbeat).
constexpr DWORD kIdleHeartbeatMs = 1000;
// Milliseconds the wait may sleep now: to the next core timer or wait-source deadline
// (platform/win/waitsources.h), and between idle passes at most the heartbeat; -1: no limit.
int NextWaitTimeout(bool mayBlock);
// The program's one wait: a poll() on the wait sources (IPX sockets), the queue's eventfd
// (posts from other threads) and extra for NextWaitTimeout; under the renderer that poll()
// is Qt's own wait (SetWaitPoller, platform/win/waitsources.h).
// Answers true (the caller looks at the queue again); fills extra's revents. Under the test
// clock it sleeps at most 50 ms (1 ms between idle passes), since test time stands still.
bool DefaultWait(bool mayBlock, std::span<pollfd> extra = {});

// Dispatches now running since the innermost modal loop (or the program) began: more than
// one means a handler pumps messages (a progress loop), and commands are then refused.
int NestedDispatchCount();
bool InMessagePump();

// FlashWindow's alert, for the renderer (the window and the invert flag).
void SetFlashObserver(std::function<void(HWND, BOOL)> observer);

// Key state seen by GetKeyState (the renderer and the test driver set it).
void SetKeyDown(int vk, bool down);

// Everything back to the state of a fresh program: all windows destroyed, queue, timers,
// quit flag, classes of programs, menus, focus, clipboard and hooks cleared. For tests.
void ResetWindowSystem();
std::size_t WindowCount();
// Milliseconds until the earliest timer is due (0 when one is due now); false without timers.
bool NextTimerDue(DWORD& ms);
std::size_t TimerCount();
std::size_t QueueLength();

// ExitWindows never ends the session or restarts the machine here: it records the request
// (0 when none was made) and answers FALSE, as when another program refuses.
UINT LastExitWindowsRequest();

// Screen size in pixels (GetSystemMetrics); 1024 x 768 unless the renderer sets it.
void SetScreenSize(int cx, int cy);

} // namespace ktw
