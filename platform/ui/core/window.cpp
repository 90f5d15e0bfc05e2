#include "platform/ui/core/internal.h"
#include "platform/ui/core/otherprograms.h"

#include "platform/ui/core/dialog.h"
#include "platform/ui/core/draw.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/menu.h"
#include "platform/ui/core/resources.h"
#include "platform/win/cp1252.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

namespace ktw::detail {
namespace {

std::mutex g_mapMutex; // guards g_windows against PostMessage from other threads
std::map<std::uintptr_t, std::shared_ptr<Window>> g_windows;
std::uintptr_t g_nextHandle = 0x1000;
std::vector<HWND> g_topLevel; // z-order, top first
std::vector<std::shared_ptr<ClassInfo>> g_classes;
Window g_desktop;
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));

std::mutex g_queueMutex;
std::condition_variable g_queueCv;
std::deque<MSG> g_queue;
bool g_quit = false;
int g_quitCode = 0;
unsigned long long g_posts = 0;     // messages posted so far (and quits)
unsigned long long g_postsSeen = 0; // as far as the last look at the queue

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    DWORD start;
    TIMERPROC proc;
};
std::vector<Timer> g_timers;
UINT_PTR g_nextTimerId = 0x7F00;

HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;
std::map<HWND, HWND> g_lastPopup; // owner -> its last active popup
std::set<int> g_keysDown;
DWORD g_messageTime = 0;
ChangeListener g_globalListener;
IdleHandler g_idle;
WaitHook g_wait;
int g_modalDepth = 0;
int g_mainLoops = 0;
LONG g_idleCount = 0;
bool g_idleWanted = true;
UINT g_exitRequest = 0;
int g_screenX = 1024;
int g_screenY = 768;
int g_defaultPos = 0;

std::shared_ptr<ClassInfo> FindClass(LPCSTR name)
{
    if (!name) {
        return nullptr;
    }
    for (const auto& c : g_classes) {
        if (ktw::EqualNoCase1252(c->name, name)) {
            return c;
        }
    }
    return nullptr;
}

RECT Insets(const Window& w)
{
    RECT r {};
    LONG frame = 0;
    if (w.style & WS_THICKFRAME) {
        frame = 4;
    } else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME) || (w.style & DS_MODALFRAME)) {
        frame = 4;
    } else if (w.style & WS_BORDER) {
        frame = 1;
    }
    r.left = r.right = r.bottom = r.top = frame;
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        r.top += 20;
    }
    if (w.menu && !(w.style & WS_CHILD)) {
        r.top += 20;
    }
    if (w.style & WS_VSCROLL) {
        r.right += 16;
    }
    if (w.style & WS_HSCROLL) {
        r.bottom += 16;
    }
    return r;
}

POINT ClientOrigin(HWND hwnd)
{
    POINT p { 0, 0 };
    Window* w = Get(hwnd);
    while (w && w->handle != kDesktop) {
        RECT in = Insets(*w);
        p.x += w->rect.left + in.left;
        p.y += w->rect.top + in.top;
        w = w->parent ? Get(w->parent) : nullptr;
    }
    return p;
}

void Notify(HWND hwnd, Change what)
{
    if (Window* w = Get(hwnd); w && w->listener) {
        auto l = w->listener; // the listener may replace itself
        l(hwnd, what);
    }
    if (g_globalListener) {
        auto l = g_globalListener;
        l(hwnd, what);
    }
}

HWND TopLevelOf(HWND hwnd)
{
    Window* w = Get(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) {
        hwnd = w->parent;
        w = Get(hwnd);
    }
    return w ? hwnd : nullptr;
}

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

void SendSizeMove(HWND hwnd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return;
    }
    RECT in = Insets(*w);
    LONG cx = std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right);
    LONG cy = std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom);
    WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy)));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left + in.left), static_cast<WORD>(w->rect.top + in.top)));
}

void ActivateNextAfter(HWND gone)
{
    Window* w = Get(gone);
    HWND next = nullptr;
    if (w && w->owner && IsWindow(w->owner) && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner)) {
        next = w->owner;
    } else {
        for (HWND t : g_topLevel) {
            if (t != gone && IsWindowVisible(t) && IsWindowEnabled(t)) {
                Window* tw = Get(t);
                if (tw && !tw->destroying) {
                    next = t;
                    break;
                }
            }
        }
    }
    if (g_active == gone) {
        if (next) {
            SetActiveWindow(next);
        } else {
            g_active = nullptr;
            if (g_focus && (g_focus == gone || IsChild(gone, g_focus))) {
                SetFocus(nullptr);
            }
        }
    }
}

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
        if (static_cast<DWORD>(now - t.start) >= t.elapse) {
            msg->hwnd = t.hwnd;
            msg->message = WM_TIMER;
            msg->wParam = t.id;
            msg->lParam = reinterpret_cast<LPARAM>(t.proc);
            msg->time = now;
            msg->pt = {};
            if (remove) {
                t.start = now;
            }
            return true;
        }
    }
    return false;
}

bool Wait(bool mayBlock)
{
    if (g_wait) {
        auto hook = g_wait;
        return hook(mayBlock);
    }
    std::unique_lock lock(g_queueMutex);
    if (g_posts != g_postsSeen) {
        return true; // something came after the last look
    }
    auto timeout = std::chrono::milliseconds(1);
    if (mayBlock) {
        timeout = std::chrono::milliseconds(50);
        if (!TestClockActive()) {
            DWORD now = GetTickCount();
            for (const auto& t : g_timers) {
                DWORD passed = now - t.start;
                DWORD left = passed >= t.elapse ? 0 : t.elapse - passed;
                timeout = std::min(timeout, std::chrono::milliseconds(left));
            }
        }
    }
    g_queueCv.wait_for(lock, timeout, [] { return g_posts != g_postsSeen; });
    return true;
}

bool IsIdleMessage(const MSG& m) { return m.message != WM_PAINT && m.message != 0x0118; }

} // namespace

Window* Get(HWND hwnd)
{
    if (hwnd == kDesktop) {
        g_desktop.handle = kDesktop;
        g_desktop.rect = { 0, 0, g_screenX, g_screenY };
        g_desktop.style = WS_VISIBLE;
        return &g_desktop;
    }
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == g_windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> Hold(HWND hwnd)
{
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == g_windows.end() ? nullptr : it->second;
}

LRESULT SendNotify(HWND control, UINT code)
{
    Window* w = Get(control);
    if (!w || !w->parent) {
        return 0;
    }
    return SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), static_cast<WORD>(code)),
                       reinterpret_cast<LPARAM>(control));
}

void ForEachTopLevel(const std::function<void(HWND, HMENU)>& visit)
{
    std::vector<HWND> tops = g_topLevel;
    for (HWND t : tops) {
        if (Window* w = Get(t)) {
            visit(t, w->menu);
        }
    }
}

void RegisterBuiltInClasses()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    RegisterControlClasses();
    WNDCLASS wc {};
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "#32770";
    RegisterClass(&wc);
    for (auto& c : g_classes) {
        c->builtIn = true;
    }
}

} // namespace ktw::detail

using namespace ktw::detail;

ATOM RegisterClass(const WNDCLASS* wc)
{
    RegisterBuiltInClasses();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || FindClass(wc->lpszClassName)) {
        return 0;
    }
    auto c = std::make_shared<ClassInfo>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuName = wc->lpszMenuName;
        c->wc.lpszMenuName = nullptr;
    }
    c->wc.lpszClassName = nullptr;
    c->extra.assign(static_cast<std::size_t>(std::max(0, wc->cbClsExtra)), 0);
    g_classes.push_back(c);
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE)
{
    auto c = FindClass(name);
    if (!c || c->builtIn) {
        return FALSE;
    }
    for (const auto& [h, w] : g_windows) {
        if (w->cls == c) {
            return FALSE;
        }
    }
    g_classes.erase(std::find(g_classes.begin(), g_classes.end(), c));
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR name, WNDCLASS* wc)
{
    RegisterBuiltInClasses();
    auto c = FindClass(name);
    if (!c || !wc) {
        return FALSE;
    }
    *wc = c->wc;
    wc->lpszClassName = c->name.c_str();
    if (!c->menuName.empty()) {
        wc->lpszMenuName = c->menuName.c_str();
    }
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size)
{
    Window* w = Get(hwnd);
    if (!w || !w->cls || !buffer || size <= 0) {
        return 0;
    }
    int n = std::min<int>(static_cast<int>(w->cls->name.size()), size - 1);
    std::memcpy(buffer, w->cls->name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

LONG_PTR GetClassLongPtr(HWND hwnd, int index)
{
    Window* w = Get(hwnd);
    if (!w || !w->cls) {
        return 0;
    }
    switch (index) {
    case GCLP_HICON: return reinterpret_cast<LONG_PTR>(w->cls->wc.hIcon);
    case GCLP_HCURSOR: return reinterpret_cast<LONG_PTR>(w->cls->wc.hCursor);
    case GCLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->cls->wc.lpfnWndProc);
    default: return 0;
    }
}

HWND CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE inst, LPVOID param)
{
    return CreateWindowEx(0, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                    HMENU menu, HINSTANCE inst, LPVOID param)
{
    RegisterBuiltInClasses();
    auto c = FindClass(cls);
    if (!c) {
        return nullptr;
    }
    if ((style & WS_CHILD) && !Get(parent)) {
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->cls = c;
    w->proc = c->wc.lpfnWndProc;
    w->style = style;
    w->exStyle = exStyle;
    w->text = title ? title : "";
    w->instance = inst;
    w->extra.assign(static_cast<std::size_t>(std::max(0, c->wc.cbWndExtra)), 0);
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu));
    } else {
        w->owner = parent ? TopLevelOf(parent) : nullptr;
        w->menu = menu;
        if (!menu && !c->menuName.empty()) {
            w->menu = LoadMenu(inst, c->menuName.c_str());
        } else if (!menu && c->wc.lpszMenuName) {
            w->menu = LoadMenu(inst, c->wc.lpszMenuName);
        }
    }
    if (x == CW_USEDEFAULT) {
        x = y = 20 + 24 * (g_defaultPos++ % 8);
    }
    if (cx == CW_USEDEFAULT) {
        cx = ktw::detail::g_screenX * 3 / 4;
        cy = ktw::detail::g_screenY * 3 / 4;
    }
    w->rect = { x, y, x + cx, y + cy };
    HWND hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    w->handle = hwnd;
    {
        std::lock_guard lock(g_mapMutex);
        g_windows[reinterpret_cast<std::uintptr_t>(hwnd)] = w;
    }
    if (w->parent) {
        Get(w->parent)->children.push_back(hwnd);
    } else {
        g_topLevel.insert(g_topLevel.begin(), hwnd);
    }
    Notify(hwnd, ktw::Change::Created);
    if (!w->parent && !c->builtIn) {
        ktw::detail::PublishWindow(hwnd, c->name); // other programs' FindWindow sees it
    }
    CREATESTRUCT cs {};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = cx;
    cs.cy = cy;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = w->text.c_str();
    cs.lpszClass = c->name.c_str();
    cs.dwExStyle = exStyle;
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))
        || SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    SendSizeMove(hwnd);
    if ((style & WS_VISIBLE) && !(style & WS_CHILD) && IsWindow(hwnd)) {
        SetActiveWindow(hwnd);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto hold = Hold(hwnd);
    if (!hold) {
        return FALSE;
    }
    if (hold->destroying) {
        return TRUE;
    }
    hold->destroying = true;
    if (!hold->parent) {
        ktw::detail::UnpublishWindow(hwnd);
    }
    // Owned windows go first.
    std::vector<HWND> owned;
    for (HWND t : g_topLevel) {
        if (Window* tw = Get(t); tw && tw->owner == hwnd) {
            owned.push_back(t);
        }
    }
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    bool wasVisible = hold->style & WS_VISIBLE;
    hold->style &= ~WS_VISIBLE;
    if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
        SetFocus(nullptr);
    }
    if (g_active == hwnd) {
        ActivateNextAfter(hwnd);
        if (g_active == hwnd) {
            g_active = nullptr;
        }
    }
    if (wasVisible) {
        Notify(hwnd, ktw::Change::Style);
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children = hold->children;
    for (HWND ch : children) {
        DestroyWindow(ch);
    }
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   g_timers.end());
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    Notify(hwnd, ktw::Change::Destroyed);
    if (hold->parent) {
        if (Window* p = Get(hold->parent)) {
            p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
        }
    } else {
        g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), hwnd), g_topLevel.end());
        if (hold->menu && IsMenu(hold->menu)) {
            DestroyMenu(hold->menu);
        }
    }
    if (hold->ownsFont && hold->font) {
        DeleteObject(hold->font);
        hold->font = nullptr;
    }
    g_lastPopup.erase(hwnd);
    for (auto it = g_lastPopup.begin(); it != g_lastPopup.end();) {
        it = it->second == hwnd ? g_lastPopup.erase(it) : std::next(it);
    }
    if (g_capture == hwnd) {
        g_capture = nullptr;
    }
    {
        std::lock_guard lock(g_mapMutex);
        g_windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return hwnd && Get(hwnd) != nullptr; }

HWND GetParent(HWND hwnd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND parent)
{
    Window* w = Get(hwnd);
    if (!w || !(w->style & WS_CHILD) || !Get(parent)) {
        return nullptr;
    }
    HWND old = w->parent;
    if (Window* o = Get(old)) {
        o->children.erase(std::remove(o->children.begin(), o->children.end(), hwnd), o->children.end());
    }
    w->parent = parent;
    Get(parent)->children.push_back(hwnd);
    Notify(hwnd, ktw::Change::Parent);
    return old;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* w = Get(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = Get(w->parent);
    }
    return FALSE;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    if (cmd == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (cmd == GW_OWNER) {
        return w->owner;
    }
    const std::vector<HWND>* siblings = &g_topLevel;
    if ((w->style & WS_CHILD) && w->parent) {
        siblings = &Get(w->parent)->children;
    }
    auto it = std::find(siblings->begin(), siblings->end(), hwnd);
    if (it == siblings->end()) {
        return nullptr;
    }
    switch (cmd) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return std::next(it) == siblings->end() ? nullptr : *std::next(it);
    case GW_HWNDPREV: return it == siblings->begin() ? nullptr : *std::prev(it);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd) {
        return g_topLevel.empty() ? nullptr : g_topLevel.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

namespace {
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    Window* w = Get(parent);
    if (!w) {
        return true;
    }
    std::vector<HWND> children = w->children;
    for (HWND ch : children) {
        if (!IsWindow(ch)) {
            continue;
        }
        if (!proc(ch, lParam) || !EnumChildren(ch, proc, lParam)) {
            return false;
        }
    }
    return true;
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc) {
        return FALSE;
    }
    return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

HWND FindWindow(LPCSTR cls, LPCSTR title)
{
    for (HWND t : g_topLevel) {
        Window* w = Get(t);
        if (!w || w->destroying) {
            continue;
        }
        if (cls && !IS_INTRESOURCE(cls) && !ktw::EqualNoCase1252(w->cls->name, cls)) {
            continue;
        }
        if (title && !ktw::EqualNoCase1252(w->text, title)) {
            continue;
        }
        return t;
    }
    // A window of another of the user's programs (by class only).
    return cls && !IS_INTRESOURCE(cls) ? ktw::detail::FindOtherProgramWindow(cls) : nullptr;
}

HWND GetDesktopWindow() { return kDesktop; }

HWND GetLastActivePopup(HWND hwnd)
{
    auto it = g_lastPopup.find(hwnd);
    if (it != g_lastPopup.end() && IsWindow(it->second) && IsWindowVisible(it->second)) {
        return it->second;
    }
    return hwnd;
}

BOOL BringWindowToTop(HWND hwnd)
{
    if (ktw::detail::IsOtherProgramWindow(hwnd)) {
        return ktw::detail::BringOtherProgramWindowToTop(hwnd) ? TRUE : FALSE;
    }
    HWND top = TopLevelOf(hwnd);
    if (!top) {
        return FALSE;
    }
    g_topLevel.erase(std::remove(g_topLevel.begin(), g_topLevel.end(), top), g_topLevel.end());
    g_topLevel.insert(g_topLevel.begin(), top);
    if (IsWindowVisible(top)) {
        SetActiveWindow(top);
    }
    Notify(top, ktw::Change::Geometry);
    return TRUE;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

namespace {
template <typename T>
T ReadExtra(const Window& w, int index)
{
    T v {};
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(T) <= w.extra.size()) {
        std::memcpy(&v, w.extra.data() + index, sizeof(T));
    }
    return v;
}
template <typename T>
T WriteExtra(Window& w, int index, T value)
{
    T old {};
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(T) <= w.extra.size()) {
        std::memcpy(&old, w.extra.data() + index, sizeof(T));
        std::memcpy(w.extra.data() + index, &value, sizeof(T));
    }
    return old;
}
} // namespace

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    if (w->isDialog) {
        if (index == DWL_MSGRESULT) {
            return w->msgResult;
        }
        if (index == DWL_DLGPROC) {
            return reinterpret_cast<LONG_PTR>(w->dlgProc);
        }
        if (index == DWL_USER) {
            return w->dlgUser;
        }
    }
    return ReadExtra<LONG_PTR>(*w, index);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); return old;
    case GWLP_ID: w->id = value; return old;
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        Notify(hwnd, ktw::Change::Style);
        return old;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        Notify(hwnd, ktw::Change::Style);
        return old;
    case GWLP_USERDATA: w->userData = value; return old;
    default: break;
    }
    if (w->isDialog) {
        if (index == DWL_MSGRESULT) {
            w->msgResult = value;
            return old;
        }
        if (index == DWL_DLGPROC) {
            w->dlgProc = reinterpret_cast<DLGPROC>(value);
            return old;
        }
        if (index == DWL_USER) {
            w->dlgUser = value;
            return old;
        }
    }
    return WriteExtra<LONG_PTR>(*w, index, value);
}

LONG GetWindowLong(HWND hwnd, int index)
{
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    if (index < 0 || (w->isDialog && (index == DWL_MSGRESULT || index == DWL_USER))) {
        return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
    }
    return ReadExtra<LONG>(*w, index);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    if (index < 0 || (w->isDialog && (index == DWL_MSGRESULT || index == DWL_USER))) {
        return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
    }
    return WriteExtra<LONG>(*w, index, value);
}

WORD GetWindowWord(HWND hwnd, int index)
{
    Window* w = Get(hwnd);
    return w ? ReadExtra<WORD>(*w, index) : 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value)
{
    Window* w = Get(hwnd);
    return w ? WriteExtra<WORD>(*w, index, value) : 0;
}

namespace {
std::string PropKey(LPCSTR name)
{
    if (IS_INTRESOURCE(name)) {
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    }
    std::string k = name;
    for (char& c : k) {
        c = static_cast<char>(ktw::UpperCase1252(static_cast<unsigned char>(c)));
    }
    return k;
}
} // namespace

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data)
{
    Window* w = Get(hwnd);
    if (!w || !name) {
        return FALSE;
    }
    w->props[PropKey(name)] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name)
{
    Window* w = Get(hwnd);
    if (!w || !name) {
        return nullptr;
    }
    auto it = w->props.find(PropKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name)
{
    Window* w = Get(hwnd);
    if (!w || !name) {
        return nullptr;
    }
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end()) {
        return nullptr;
    }
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    return IsWindow(hwnd) ? static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")))
                          : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
    }
    if (wasDisabled != !enable) {
        if (!enable && g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
            SetFocus(nullptr);
        }
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        Notify(hwnd, ktw::Change::Style);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    auto hold = Hold(hwnd);
    if (!hold) {
        return FALSE;
    }
    Window* w = hold.get();
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    DWORD oldStyle = w->style;
    bool activate = false;
    switch (cmd) {
    case SW_HIDE: w->style &= ~WS_VISIBLE; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        w->style = (w->style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
        activate = cmd == SW_SHOWMINIMIZED;
        break;
    case SW_SHOWMAXIMIZED:
        w->style = (w->style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
        activate = true;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->style = (w->style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        w->style = (w->style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
        break;
    case SW_SHOWNA: w->style |= WS_VISIBLE; break;
    case SW_SHOW:
    default:
        w->style |= WS_VISIBLE;
        activate = true;
        break;
    }
    bool nowVisible = w->style & WS_VISIBLE;
    if (static_cast<bool>(wasVisible) != nowVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
    }
    if ((oldStyle ^ w->style) & (WS_MINIMIZE | WS_MAXIMIZE)) {
        SendSizeMove(hwnd);
    }
    if (oldStyle != w->style) {
        Notify(hwnd, ktw::Change::Style);
    }
    if (!(w->style & WS_CHILD)) {
        if (!nowVisible && g_active == hwnd) {
            ActivateNextAfter(hwnd);
        } else if (nowVisible && activate && !(w->style & WS_DISABLED)) {
            SetActiveWindow(hwnd);
        }
    } else if (!nowVisible && g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
        SetFocus(GetParent(hwnd));
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = Get(hwnd);
    while (w) {
        if (!(w->style & WS_VISIBLE)) {
            return FALSE;
        }
        if (!(w->style & WS_CHILD) || !w->parent) {
            return TRUE;
        }
        w = Get(w->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd)
{
    Window* w = Get(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        r = { x, y, x + width, y + height };
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
        } else if (after == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
        }
        Notify(hwnd, ktw::Change::Style);
    }
    bool moved = r.left != w->rect.left || r.top != w->rect.top || r.right != w->rect.right || r.bottom != w->rect.bottom;
    w->rect = r;
    if (moved) {
        Notify(hwnd, ktw::Change::Geometry);
        SendSizeMove(hwnd);
    }
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL)
{
    return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    Window* w = Get(hwnd);
    if (!w || !rect) {
        return FALSE;
    }
    POINT origin { 0, 0 };
    if ((w->style & WS_CHILD) && w->parent) {
        origin = ClientOrigin(w->parent);
    }
    *rect = { w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y };
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    Window* w = Get(hwnd);
    if (!w || !rect) {
        return FALSE;
    }
    RECT in = Insets(*w);
    *rect = { 0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right),
              std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom) };
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt)
{
    if (!Get(hwnd) || !pt) {
        return FALSE;
    }
    POINT o = ClientOrigin(hwnd);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt)
{
    if (!Get(hwnd) || !pt) {
        return FALSE;
    }
    POINT o = ClientOrigin(hwnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count)
{
    POINT a = from ? ClientOrigin(from) : POINT { 0, 0 };
    POINT b = to ? ClientOrigin(to) : POINT { 0, 0 };
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += a.x - b.x;
        pts[i].y += a.y - b.y;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y)));
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return g_screenX;
    case SM_CYSCREEN: return g_screenY;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CYMENU: return 20;
    default: return 0;
    }
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd)) {
        return nullptr;
    }
    HWND old = g_focus;
    if (hwnd == old) {
        return old;
    }
    if (hwnd) {
        HWND top = TopLevelOf(hwnd);
        if (top && top != g_active) {
            SetActiveWindow(top);
            if (g_focus == hwnd) {
                return old;
            }
            old = g_focus;
        }
    }
    g_focus = hwnd;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        Notify(old, ktw::Change::Focus);
    }
    if (hwnd && g_focus == hwnd && IsWindow(hwnd)) {
        if (HWND dlg = ktw::DialogOf(hwnd); dlg && dlg != hwnd) {
            Get(dlg)->lastFocus = hwnd;
        }
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        Notify(hwnd, ktw::Change::Focus);
    }
    return old;
}

HWND GetFocus() { return g_focus; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND top = hwnd ? TopLevelOf(hwnd) : nullptr;
    if (hwnd && !top) {
        return nullptr;
    }
    HWND old = g_active;
    if (top == old) {
        return old;
    }
    g_active = top;
    if (old && IsWindow(old)) {
        // The focus does not stay in a window that is no longer active.
        if (g_focus && (g_focus == old || IsChild(old, g_focus))) {
            HWND lost = g_focus;
            g_focus = nullptr;
            SendMessage(lost, WM_KILLFOCUS, 0, 0);
            Notify(lost, ktw::Change::Focus);
        }
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(top));
        Notify(old, ktw::Change::Activation);
    }
    if (top && g_active == top) {
        if (Window* w = Get(top); w && w->owner) {
            g_lastPopup[TopLevelOf(w->owner)] = top;
        }
        SendMessage(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(top) ? 1 : 0), reinterpret_cast<LPARAM>(old));
        Notify(top, ktw::Change::Activation);
    }
    return old;
}

HWND GetActiveWindow() { return g_active; }
BOOL SetForegroundWindow(HWND hwnd)
{
    if (ktw::detail::IsOtherProgramWindow(hwnd)) {
        return ktw::detail::BringOtherProgramWindowToTop(hwnd) ? TRUE : FALSE;
    }
    return SetActiveWindow(hwnd) != hwnd || g_active == TopLevelOf(hwnd);
}
HWND GetForegroundWindow() { return g_active; }

HWND SetCapture(HWND hwnd)
{
    HWND old = g_capture;
    g_capture = hwnd;
    return old;
}

BOOL ReleaseCapture()
{
    g_capture = nullptr;
    return TRUE;
}

SHORT GetKeyState(int vk) { return g_keysDown.count(vk) ? static_cast<SHORT>(0x8000) : 0; }

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase)
{
    if (!hwnd) {
        for (auto& [h, w] : g_windows) {
            w->invalid = true;
            w->erase = w->erase || erase;
        }
        return TRUE;
    }
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    w->invalid = true;
    w->erase = w->erase || erase;
    Notify(hwnd, ktw::Change::Paint);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    w->invalid = false;
    w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    if (w->invalid && IsWindowVisible(hwnd)) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
        if (Window* again = Get(hwnd)) {
            again->invalid = false;
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    Window* w = Get(hwnd);
    if (!w || !ps) {
        return nullptr;
    }
    ps->hdc = GetDC(hwnd);
    ktw::detail::BeginPaintRecord(hwnd, ps->hdc);
    ps->fErase = w->erase;
    GetClientRect(hwnd, &ps->rcPaint);
    if (w->erase) {
        w->erase = false;
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    }
    if (Window* again = Get(hwnd)) {
        again->invalid = false;
    }
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps && ps->hdc) {
        ktw::detail::EndPaintRecord(hwnd, ps->hdc);
        ReleaseDC(hwnd, ps->hdc);
    }
    return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL)
{
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    Notify(hwnd, ktw::Change::Paint);
    return hwnd == g_active;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto hold = Hold(hwnd);
    if (!hold || !hold->proc) {
        return 0;
    }
    return hold->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd) {
        std::lock_guard lock(g_mapMutex);
        if (!g_windows.count(reinterpret_cast<std::uintptr_t>(hwnd))) {
            return FALSE;
        }
    }
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.push_back(MSG { hwnd, msg, wParam, lParam, GetTickCount(), {} });
        ++g_posts;
    }
    g_queueCv.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard lock(g_queueMutex);
        g_quit = true;
        g_quitCode = exitCode;
        ++g_posts;
    }
    g_queueCv.notify_all();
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
        if (g_quit && (!hwnd || hwnd == reinterpret_cast<HWND>(-1))) {
            *msg = MSG { nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<LPARAM>(g_quitCode)), 0, GetTickCount(), {} };
            if (remove & PM_REMOVE) {
                g_quit = false;
            }
            return TRUE;
        }
    }
    bool wantPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    if (wantPaint) {
        for (HWND t : g_topLevel) {
            std::vector<HWND> stack { t };
            while (!stack.empty()) {
                HWND h = stack.back();
                stack.pop_back();
                Window* w = Get(h);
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
    g_messageTime = msg->time;
    if (IsIdleMessage(*msg)) {
        g_idleCount = 0;
        g_idleWanted = true;
    }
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

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
    case ktw::detail::kBringToTopMessage: // another copy of the program asked for us
        if (IsIconic(hwnd)) {
            ShowWindow(hwnd, SW_RESTORE);
        }
        BringWindowToTop(GetLastActivePopup(hwnd));
        return 0;
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        Notify(hwnd, ktw::Change::Text);
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPSTR>(lParam);
        if (!buf || wParam == 0) {
            return 0;
        }
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            if (!g_focus || (g_focus != hwnd && !IsChild(hwnd, g_focus))) {
                SetFocus(hwnd);
            }
        }
        return 0;
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        Notify(hwnd, ktw::Change::Font);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->cls ? w->cls->wc.hIcon : nullptr);
    default: return 0;
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (hwnd && !IsWindow(hwnd)) {
        return 0;
    }
    elapse = std::max<UINT>(1, elapse);
    if (hwnd) {
        for (auto& t : g_timers) {
            if (t.hwnd == hwnd && t.id == id) {
                t.elapse = elapse;
                t.start = GetTickCount();
                t.proc = proc;
                return id ? id : 1;
            }
        }
        g_timers.push_back(Timer { hwnd, id, elapse, GetTickCount(), proc });
        return id ? id : 1;
    }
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

BOOL ExitWindows(DWORD, UINT code)
{
    g_exitRequest = code ? code : 1;
    return FALSE;
}

namespace ktw {

void SetChangeListener(HWND hwnd, ChangeListener listener)
{
    if (detail::Window* w = detail::Get(hwnd)) {
        w->listener = std::move(listener);
    }
}

void SetGlobalChangeListener(ChangeListener listener) { g_globalListener = std::move(listener); }
void NotifyChange(HWND hwnd, Change what) { Notify(hwnd, what); }
void SetIdleHandler(IdleHandler handler) { g_idle = std::move(handler); }
void SetWaitHook(WaitHook hook) { g_wait = std::move(hook); }
int ModalDepth() { return g_modalDepth; }
int LoopDepth() { return g_modalDepth + g_mainLoops; }

void SetKeyDown(int vk, bool down)
{
    if (down) {
        g_keysDown.insert(vk);
    } else {
        g_keysDown.erase(vk);
    }
}

bool RunIdlePass()
{
    MSG m;
    if (g_modalDepth > 0 || g_mainLoops > 1 || !g_idle || !g_idleWanted || PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        return false;
    }
    auto handler = g_idle;
    if (!handler(g_idleCount++)) {
        g_idleWanted = false;
    }
    return true;
}

int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate)
{
    ++g_mainLoops;
    MSG msg {};
    for (;;) {
        while (g_mainLoops == 1 && g_modalDepth == 0 && g_idle && g_idleWanted
               && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            RunIdlePass();
            if (g_idleWanted) {
                Wait(false);
            }
        }
        do {
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                --g_mainLoops;
                return static_cast<int>(msg.wParam);
            }
            if (!preTranslate || !preTranslate(msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        } while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

bool RunModalLoop(HWND dialog, HWND owner, const std::function<bool()>& done)
{
    ++g_modalDepth;
    bool ok = true;
    bool announced = false;
    MSG msg {};
    while (!done()) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!announced && owner && IsWindow(owner)) {
                announced = true;
                SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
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
        if (!dialog || !IsWindow(dialog) || !IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    --g_modalDepth;
    return ok;
}

void ResetWindowSystem()
{
    ktw::detail::UnpublishAll();
    g_wait = nullptr;
    g_idle = nullptr;
    g_globalListener = nullptr;
    for (int pass = 0; pass < 4 && !g_windows.empty(); ++pass) {
        std::vector<HWND> tops = g_topLevel;
        for (HWND t : tops) {
            DestroyWindow(t);
        }
    }
    {
        std::lock_guard lock(g_mapMutex);
        g_windows.clear();
    }
    g_topLevel.clear();
    {
        std::lock_guard lock(g_queueMutex);
        g_queue.clear();
        g_quit = false;
        g_quitCode = 0;
    }
    g_timers.clear();
    g_focus = g_active = g_capture = nullptr;
    g_lastPopup.clear();
    g_keysDown.clear();
    g_modalDepth = 0;
    g_mainLoops = 0;
    g_idleCount = 0;
    g_idleWanted = true;
    g_exitRequest = 0;
    g_defaultPos = 0;
    g_classes.erase(std::remove_if(g_classes.begin(), g_classes.end(), [](const auto& c) { return !c->builtIn; }),
                    g_classes.end());
    ResetMenus();
    ResetClipboard();
    ResetGdi();
    ResetResources();
    ResetModal();
}

std::size_t WindowCount() { return g_windows.size(); }
std::size_t TimerCount() { return g_timers.size(); }

std::size_t QueueLength()
{
    std::lock_guard lock(g_queueMutex);
    return g_queue.size();
}

UINT LastExitWindowsRequest() { return g_exitRequest; }

void SetScreenSize(int cx, int cy)
{
    g_screenX = cx;
    g_screenY = cy;
}

} // namespace ktw

namespace ktw {
bool NextTimerDue(DWORD& ms)
{
    if (g_timers.empty()) {
        return false;
    }
    DWORD now = GetTickCount();
    DWORD best = 0xFFFFFFFFu;
    for (const auto& t : g_timers) {
        DWORD passed = now - t.start;
        best = std::min<DWORD>(best, passed >= t.elapse ? 0 : t.elapse - passed);
    }
    ms = best;
    return true;
}
} // namespace ktw
