// Keyboard focus, the active window, mouse capture and key state.
#include "platform/ui/core/windowstate.h"

#include "platform/ui/core/dialog.h"

namespace ktw::detail {

HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;
// Keyed by the top-level window of the owner; the value is the owned window that SetActiveWindow
// activated last for it.
std::map<HWND, HWND> g_lastPopup;
std::set<int> g_keysDown;

// Climbs through parents while the window is a WS_CHILD. Gives null when hwnd or a parent on the
// way no longer exists, so callers can use it as a validity test.
HWND TopLevelOf(HWND hwnd)
{
    Window* w = Get(hwnd);
    while (w && (w->style & WS_CHILD) && w->parent) {
        hwnd = w->parent;
        w = Get(hwnd);
    }
    return w ? hwnd : nullptr;
}

// Prefers the owner of the window that goes, else takes the first visible, enabled window in
// g_topLevel that is not being destroyed. The choice has an effect just when the window is still
// the active one.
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

} // namespace ktw::detail

using namespace ktw::detail;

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
            // Activation runs message handlers and may clear or move the focus, so the window that
            // loses it is read again here.
            old = g_focus;
        }
    }
    // Stored before the messages go out, so a handler that calls GetFocus already sees the new
    // window.
    g_focus = hwnd;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        Notify(old, ktw::Change::Focus);
    }
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed hwnd; then it must not get
    // WM_SETFOCUS.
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
            // Cleared first, so a handler that sets the focus while it handles WM_KILLFOCUS is not
            // overwritten afterwards.
            g_focus = nullptr;
            SendMessage(lost, WM_KILLFOCUS, 0, 0);
            Notify(lost, ktw::Change::Focus);
        }
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(top));
        Notify(old, ktw::Change::Activation);
    }
    // Skipped when a handler of the messages above activated another window in the meantime.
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
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != hwnd || g_active == TopLevelOf(hwnd); }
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

// The high bit, which makes the SHORT negative, means down. The low toggle bit is not reported.
SHORT GetKeyState(int vk) { return g_keysDown.count(vk) ? static_cast<SHORT>(0x8000) : 0; }

namespace ktw {

void SetKeyDown(int vk, bool down)
{
    if (down) {
        g_keysDown.insert(vk);
    } else {
        g_keysDown.erase(vk);
    }
}

} // namespace ktw
