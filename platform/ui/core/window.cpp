// Window classes, creating and destroying windows, the window tree, window data and
// properties, the default window procedure, and resetting the window system for tests.
#include "platform/ui/core/windowstate.h"

#include "platform/ui/core/dialog.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/menu.h"
#include "platform/ui/core/resources.h"
#include "platform/win/cp1252.h"

#include <algorithm>
#include <cstring>

namespace ktw::detail {

// Keeps the process-wide tables of window classes and windows, and the code that creates, finds,
// links and destroys windows. Handles resolve through Get, and the tree is held twice: each child
// names its parent, and the parent lists its children, while windows without a parent sit in
// g_topLevel. CreateWindowEx enters a window in both places before it sends the first message, and
// DestroyWindow takes it out after the last one. Text, font and closing travel as messages that
// end in DefWindowProc, and changes are reported to the listeners through Notify.
std::mutex g_mapMutex;
// Owns the windows. Inserting, erasing and clearing take g_mapMutex, while the lookups here go
// without it, which relies on the windows being handled from one thread.
std::map<std::uintptr_t, std::shared_ptr<Window>> g_windows;
// Grows by 4 for each window, so the first three get 0x1000, 0x1004 and 0x1008. ResetWindowSystem
// leaves it alone, so a handle kept from before a reset does not name a newer window.
std::uintptr_t g_nextHandle = 0x1000;
// Front to back order: a new window and one brought to the top go to the front. Children lists
// work the other way, with new entries added at the end.
std::vector<HWND> g_topLevel;
std::vector<std::shared_ptr<ClassInfo>> g_classes;
Window g_desktop;
ChangeListener g_globalListener;
UINT g_exitRequest = 0;

// Compares names without regard to case, so "Edit" and "EDIT" are one class; RegisterClass uses
// this to refuse duplicates.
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

// Calls the window's own listener first, then the global one. The global one is called even when
// the handle no longer resolves.
void Notify(HWND hwnd, Change what)
{
    if (Window* w = Get(hwnd); w && w->listener) {
        auto l = w->listener; // the listener may replace itself
        l(hwnd, what);
    }
    if (g_globalListener) {
        // Copied for the same reason as above: assigning g_globalListener during the call would
        // destroy the function that is running.
        auto l = g_globalListener;
        l(hwnd, what);
    }
}

// The pointer is borrowed: it dangles once the window leaves g_windows, so look it up again after
// anything that may run a window procedure or listener. The desktop entry is filled in afresh on
// each call, so it follows the screen size and a changed style on it does not last.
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

// Shares ownership, so the Window outlives its removal from the table; DestroyWindow depends on
// that. There is no case for the desktop here, unlike in Get.
std::shared_ptr<Window> Hold(HWND hwnd)
{
    auto it = g_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == g_windows.end() ? nullptr : it->second;
}

// Tells the parent about an event in a control: the id goes in the low word and the code in the
// high word, so id 5 with code 0x0200 arrives as wParam 0x02000005. An id wider than 16 bits is
// cut.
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
    // Works on a copy because visit may create or destroy windows; those destroyed meanwhile no
    // longer resolve and are skipped.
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
    // Must be set before the registrations below, since RegisterClass calls back into this
    // function and would recurse without end.
    done = true;
    RegisterControlClasses();
    WNDCLASS wc {};
    wc.lpfnWndProc = DefDlgProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "#32770";
    RegisterClass(&wc);
    // Flags what is registered so far. RegisterClass runs this function before it adds anything,
    // so a program's class cannot get in ahead of the flag.
    for (auto& c : g_classes) {
        c->builtIn = true;
    }
}

} // namespace ktw::detail

using namespace ktw::detail;

// Takes its own copies of the strings, so the caller's structure and buffers may go away
// afterwards. Answers 0 for a missing name or procedure and for a name already taken; otherwise
// the number is 0xC000 plus the class count, 0xC001 for the very first.
ATOM RegisterClass(const WNDCLASS* wc)
{
    RegisterBuiltInClasses();
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || FindClass(wc->lpszClassName)) {
        return 0;
    }
    auto c = std::make_shared<ClassInfo>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    // A menu named by string is copied to menuName and the borrowed pointer dropped. One named by
    // integer has no text to copy and stays in wc, so CreateWindowEx has to look in both places.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
        c->menuName = wc->lpszMenuName;
        c->wc.lpszMenuName = nullptr;
    }
    // The caller's pointer may not outlive this call; GetClassInfo fills the field in again from
    // the stored name.
    c->wc.lpszClassName = nullptr;
    c->extra.assign(static_cast<std::size_t>(std::max(0, wc->cbClsExtra)), 0);
    g_classes.push_back(c);
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

// Refuses built-in classes and any class that a window still uses, including a window that is just
// being destroyed, as it stays in g_windows until the end of DestroyWindow.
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
    // The name pointers handed out lead into the ClassInfo's own strings, so they are good only as
    // long as that object lives.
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
    // One byte is kept for the terminator: "#32770" with size 4 gives "#32" and the answer 3.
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

// The window is complete, in the table and linked into the tree before WM_NCCREATE goes out, so
// its procedure can already use the handle, create children and set data. As the procedure may
// also destroy the window, the handle is tested again after each stage that runs program code.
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
        // For a child the menu argument carries the control id, which SendNotify and GetDlgCtrlID
        // use later.
        w->id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu));
    } else {
        // Without WS_CHILD the parent argument names an owner. It is raised to the top-level
        // window, so a dialog opened from a button belongs to the window around that button.
        w->owner = parent ? TopLevelOf(parent) : nullptr;
        w->menu = menu;
        // The class menu is a fallback for when the caller passes none: first the one named by
        // string, then the one named by integer.
        if (!menu && !c->menuName.empty()) {
            w->menu = LoadMenu(inst, c->menuName.c_str());
        } else if (!menu && c->wc.lpszMenuName) {
            w->menu = LoadMenu(inst, c->wc.lpszMenuName);
        }
    }
    if (x == CW_USEDEFAULT) {
        // Cascades windows in eight steps: 20, 44, 68 and so on to 188, then 20 again. The given y
        // is ignored in this case.
        x = y = 20 + 24 * (g_defaultPos++ % 8);
    }
    if (cx == CW_USEDEFAULT) {
        // Three quarters of the screen both ways: 768 x 576 on 1024 x 768. The given cy is ignored
        // too.
        cx = ktw::detail::g_screenX * 3 / 4;
        cy = ktw::detail::g_screenY * 3 / 4;
    }
    // Stored as edges, not as a size: x 20 with cx 100 gives a right edge of 120.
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
    // Listeners hear of the window before its procedure gets WM_NCCREATE, so changes made while
    // handling the creation messages come after Created.
    Notify(hwnd, ktw::Change::Created);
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
    // A zero answer to WM_NCCREATE skips WM_CREATE altogether. Either refusal goes through the
    // full DestroyWindow, which also unlinks the window and frees its menu.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))
        || SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    SendSizeMove(hwnd);
    // Only a visible top-level window is activated. SendSizeMove may have run program code, hence
    // the further IsWindow tests.
    if ((style & WS_VISIBLE) && !(style & WS_CHILD) && IsWindow(hwnd)) {
        SetActiveWindow(hwnd);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Tears down in a fixed order: owned windows, focus and activation, WM_DESTROY, children, timers,
// WM_NCDESTROY, then the links and the table entry. The handle resolves until the very end, so
// procedures and listeners can still query the window while they are being told about it.
BOOL DestroyWindow(HWND hwnd)
{
    auto hold = Hold(hwnd);
    if (!hold) {
        return FALSE;
    }
    // A handler that calls DestroyWindow again on the same window, say from WM_DESTROY, ends here
    // instead of starting a second teardown.
    if (hold->destroying) {
        return TRUE;
    }
    hold->destroying = true;
    // Owned windows go first.
    std::vector<HWND> owned;
    // Collected first and destroyed afterwards, because each destruction removes an entry from
    // g_topLevel and would break this loop.
    for (HWND t : g_topLevel) {
        if (Window* tw = Get(t); tw && tw->owner == hwnd) {
            owned.push_back(t);
        }
    }
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    bool wasVisible = hold->style & WS_VISIBLE;
    // Cleared before focus and activation move, so code that runs during those changes already
    // sees the window as hidden.
    hold->style &= ~WS_VISIBLE;
    if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
        SetFocus(nullptr);
    }
    if (g_active == hwnd) {
        ActivateNextAfter(hwnd);
        // If no other window took over the activation, nothing is active; g_active must not keep a
        // dead handle.
        if (g_active == hwnd) {
            g_active = nullptr;
        }
    }
    if (wasVisible) {
        Notify(hwnd, ktw::Change::Style);
    }
    // The window gets WM_DESTROY while its children still exist, so it can read their contents one
    // last time; WM_NCDESTROY follows when they are gone.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // Copied because each child erases itself from hold->children as it goes.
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
        // A top-level window takes its menu with it. IsMenu covers a menu that the program has
        // already destroyed itself.
        if (hold->menu && IsMenu(hold->menu)) {
            DestroyMenu(hold->menu);
        }
    }
    if (hold->ownsFont && hold->font) {
        DeleteObject(hold->font);
        hold->font = nullptr;
    }
    // The handle can stand in g_lastPopup both as the key and as the popup of another window, so
    // both kinds of entry go.
    g_lastPopup.erase(hwnd);
    for (auto it = g_lastPopup.begin(); it != g_lastPopup.end();) {
        it = it->second == hwnd ? g_lastPopup.erase(it) : std::next(it);
    }
    if (g_capture == hwnd) {
        g_capture = nullptr;
    }
    {
        std::lock_guard lock(g_mapMutex);
        // Drops the table's reference; hold keeps the Window alive until this function returns.
        g_windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return hwnd && Get(hwnd) != nullptr; }

// Gives the parent of a child and the owner of any other window.
HWND GetParent(HWND hwnd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Moves a child to the end of the new parent's list. Its rectangle stays as it was, and a window
// without WS_CHILD is refused.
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

// Climbs through parent links and stops at the first window without WS_CHILD, so an owned popup is
// no child of its owner. A window is not its own child either.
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
    // Siblings are the parent's children for a child window and the top-level list otherwise. With
    // A, B, C in the list, the next of B is C, while the previous of A is null; hidden windows
    // count too.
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
// Visits each child before that child's own children. Answers false only when proc asked to stop,
// which ends the walk at all levels.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    Window* w = Get(parent);
    if (!w) {
        return true;
    }
    // proc may destroy or create windows, so the walk uses a copy and passes over handles that
    // have died since. If proc destroys the very window it was given, the recursion finds nothing
    // and the walk goes on.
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

// Searches from the front, so of several matches the topmost wins. A null class or title matches
// anything; text is compared whole and without regard to case.
HWND FindWindow(LPCSTR cls, LPCSTR title)
{
    for (HWND t : g_topLevel) {
        Window* w = Get(t);
        // A window under destruction stays in the list until its teardown ends, but must not be
        // found any more.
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
    return nullptr;
}

HWND GetDesktopWindow() { return kDesktop; }

// Falls back to hwnd itself when no popup is recorded or the recorded one is gone or hidden.
HWND GetLastActivePopup(HWND hwnd)
{
    auto it = g_lastPopup.find(hwnd);
    if (it != g_lastPopup.end() && IsWindow(it->second) && IsWindowVisible(it->second)) {
        return it->second;
    }
    return hwnd;
}

// For a child, its top-level window is raised. A hidden window changes its place in the order
// without being activated, and listeners see the new order as a Geometry change.
BOOL BringWindowToTop(HWND hwnd)
{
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
// Reads a value at a byte offset of the extra bytes; memcpy allows offsets that are not aligned.
// The whole value must fit: with 4 extra bytes a 2-byte value can be read at offset 2 but not at
// 3. Outside the range the answer is zero.
template <typename T>
T ReadExtra(const Window& w, int index)
{
    T v {};
    if (index >= 0 && static_cast<std::size_t>(index) + sizeof(T) <= w.extra.size()) {
        std::memcpy(&v, w.extra.data() + index, sizeof(T));
    }
    return v;
}
// Has the same range rule as ReadExtra: a value that does not fit is dropped, and the answer is
// zero.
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
    // A dialog keeps these three slots in fields of Window, so they must be tested before the
    // index is taken as an offset into the extra bytes.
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
    // Read before the switch, so each case can answer the previous value after it has overwritten
    // the field.
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); return old;
    case GWLP_ID: w->id = value; return old;
    case GWL_STYLE:
        // Style bits are stored as given and reported to listeners; no message goes to the window
        // from here.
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

// Named indexes and the two dialog slots go to GetWindowLongPtr and are cut to LONG. Other offsets
// are read as a LONG rather than a LONG_PTR, so that fields laid out sizeof(LONG) apart do not run
// into each other.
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
    // Must pick out the same indexes as GetWindowLong, or a value written here would be read back
    // from another place.
    if (index < 0 || (w->isDialog && (index == DWL_MSGRESULT || index == DWL_USER))) {
        return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
    }
    return WriteExtra<LONG>(*w, index, value);
}

// Knows only the extra bytes: a negative index such as GWL_STYLE fails the range test and gives 0.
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
// Makes one map key from both forms of a name: the integer 5 becomes "#5", and text is put in
// upper case, so "Icon" and "ICON" are the same property. The callers turn away null first.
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
    // Setting a name again overwrites the old handle without freeing it.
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

// Hands the stored handle back to the caller and frees nothing.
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

// Goes through the window procedure rather than writing the text directly, so a control can handle
// WM_SETTEXT in its own way. Null is sent as an empty text.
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
    // Leaves the caller with an empty string even when the window is gone or its procedure ignores
    // WM_GETTEXT.
    buffer[0] = '\0';
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Supplies the behaviour a window procedure leaves out. WM_NCCREATE has to answer TRUE here, or
// CreateWindowEx would give up on each window that passes the message on; WM_CREATE falls to the
// default 0, which lets creation continue.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        Notify(hwnd, ktw::Change::Text);
        return TRUE;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPSTR>(lParam);
        // A size of zero must stop here, since wParam - 1 is unsigned and would wrap to a huge
        // count.
        if (!buf || wParam == 0) {
            return 0;
        }
        // wParam counts the terminator: "Hello" with a size of 4 gives "Hel" and the answer 3.
        std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buf, w->text.data(), n);
        buf[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    // The window may be gone after this call, so w must not be used again.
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
        // The low word says how the window is activated, and a nonzero high word means it is
        // minimised. Focus moves only if it is not already on this window or inside it, so a
        // control that was given focus keeps it.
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
        // The low four bits are not part of the command, so 0xF063 counts as 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        // Sent as WM_CLOSE so that the program can ask or refuse before anything is destroyed.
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

BOOL ExitWindows(DWORD, UINT code)
{
    // A code of 0 is recorded as 1, because 0 stands for no request made.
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

// Clears the hooks first, then the windows while the tables they need still exist, and the
// remaining state last.
void ResetWindowSystem()
{
    // Dropped before any window goes, so the teardown does not call into hooks or a global
    // listener left by the previous test.
    g_wait = nullptr;
    g_idle = nullptr;
    g_globalListener = nullptr;
    // Handlers that run during destruction may create new windows, so the list is taken afresh up
    // to four times; the limit keeps a window that always recreates itself from looping for ever.
    for (int pass = 0; pass < 4 && !g_windows.empty(); ++pass) {
        std::vector<HWND> tops = g_topLevel;
        for (HWND t : tops) {
            DestroyWindow(t);
        }
    }
    {
        std::lock_guard lock(g_mapMutex);
        // Whatever is left after the passes is dropped without messages.
        g_windows.clear();
    }
    g_topLevel.clear();
    {
        // Other threads may post messages, so the queue is cleared under its own lock.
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
    g_nestedDispatch = 0;
    g_idleCount = 0;
    g_idleWanted = true;
    g_exitRequest = 0;
    g_defaultPos = 0;
    // Built-in classes must stay, since RegisterBuiltInClasses does its work only once per process
    // and would not bring them back.
    g_classes.erase(std::remove_if(g_classes.begin(), g_classes.end(), [](const auto& c) { return !c->builtIn; }),
                    g_classes.end());
    // Comes after the windows, because DestroyWindow still needs menus and fonts in order to free
    // them.
    ResetMenus();
    ResetClipboard();
    ResetGdi();
    ResetResources();
    ResetModal();
}

// Counts children as well as top-level windows; the desktop is kept outside the table and is not
// included.
std::size_t WindowCount() { return g_windows.size(); }
UINT LastExitWindowsRequest() { return g_exitRequest; }

} // namespace ktw
