// Show state, position and size of windows, client areas and screen coordinates.
#include "platform/ui/core/windowstate.h"

#include <algorithm>

namespace ktw::detail {

int g_screenX = 1024;
int g_screenY = 768;
int g_defaultPos = 0;

// Gives the thickness of the non-client area on each side. A thick-framed top-level window with
// caption and menu has 4 left, right and bottom, and 4 + 20 + 20 = 44 on top. GetSystemMetrics
// reports the same sizes, so the two must change together.
RECT Insets(const Window& w)
{
    RECT r {};
    LONG frame = 0;
    // The frame styles exclude each other in this order; their widths are not added up.
    if (w.style & WS_THICKFRAME) {
        frame = 4;
    } else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)
               || (!(w.style & WS_CHILD) && (w.style & DS_MODALFRAME))) {
        // DS_MODALFRAME is a dialog's style: on a control its bit means something else
        // (LBS_USETABSTOPS, ES_AUTOHSCROLL).
        frame = 4;
    } else if (w.style & WS_BORDER) {
        frame = 1;
    }
    r.left = r.right = r.bottom = r.top = frame;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask has to match. A
    // window with one of them has a frame but no title bar.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        r.top += 20;
    }
    // On a child the menu handle carries the control's id, so it must not add a menu bar.
    if (w.menu && !(w.style & WS_CHILD)) {
        r.top += 20;
    }
    if (w.style & WS_HSCROLL) {
        r.bottom += 16;
    }
    // A model can hide its bar, depending on the height left inside. This comes last because that
    // height needs the final top and bottom insets.
    if ((w.style & WS_VSCROLL)
        && (!w.model || w.model->VerticalBarShown(w, w.rect.bottom - w.rect.top - r.top - r.bottom))) {
        r.right += 16;
    }
    return r;
}

// Adds up position and insets from the window to the desktop, since a child's rect is relative to
// its parent's client area. A child without a border at (10, 10), in a captioned thick-framed
// window at (100, 50), gives x = 100 + 4 + 10 = 114 and y = 50 + 24 + 10 = 84.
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

// Reports the client area, not the outer rect: WM_SIZE carries its size and WM_MOVE its origin in
// the parent's coordinates.
void SendSizeMove(HWND hwnd)
{
    Window* w = Get(hwnd);
    if (!w) {
        return;
    }
    RECT in = Insets(*w);
    // Held at zero because the cast to WORD below would turn a width of -1 into 65535.
    LONG cx = std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right);
    LONG cy = std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom);
    WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy)));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->rect.left + in.left), static_cast<WORD>(w->rect.top + in.top)));
}

} // namespace ktw::detail

using namespace ktw::detail;

// Returns whether the window was disabled before the call. Handlers and watchers hear of it just
// when the state really changes.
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
        // A disabled window cannot keep the keyboard, whether the focus is in it or in one of its
        // children. The focus leaves before WM_ENABLE is sent.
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
    // Held for the whole call, because handlers run by the messages below may act on the window
    // while w is still in use.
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
        // Minimized and maximized exclude each other, so setting one bit clears the other. The
        // stored rect is not touched by any command here.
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
    // Shows the window without activating it and, unlike SW_SHOWNOACTIVATE, leaves it minimized or
    // maximized if it was.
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
    // The exclusive or leaves the bits that changed, so showing or hiding alone sends no WM_SIZE.
    if ((oldStyle ^ w->style) & (WS_MINIMIZE | WS_MAXIMIZE)) {
        SendSizeMove(hwnd);
    }
    if (oldStyle != w->style) {
        Notify(hwnd, ktw::Change::Style);
    }
    if (!(w->style & WS_CHILD)) {
        if (!nowVisible && g_active == hwnd) {
            // A hidden window must not stay active. A disabled window, in the branch below, is
            // shown but not activated.
            ActivateNextAfter(hwnd);
        } else if (nowVisible && activate && !(w->style & WS_DISABLED)) {
            SetActiveWindow(hwnd);
        }
    } else if (!nowVisible && g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
        // Keyboard input would otherwise go to a child that is no longer on the screen, so the
        // parent takes it.
        SetFocus(GetParent(hwnd));
    }
    return wasVisible;
}

// A child counts as visible just when its own bit and those of its parents up to the top-level
// window are set. The owner of a top-level window plays no part.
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
    // Starts from the current rect, so whatever SWP_NOMOVE or SWP_NOSIZE excludes keeps its value.
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        LONG width = r.right - r.left, height = r.bottom - r.top;
        r = { x, y, x + width, y + height };
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the left edge set above, so move and size combine; negative sizes become
        // zero.
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    // Handles the topmost bit; other values of after change no order here.
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
        } else if (after == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
        }
        Notify(hwnd, ktw::Change::Style);
    }
    bool moved = r.left != w->rect.left || r.top != w->rect.top || r.right != w->rect.right || r.bottom != w->rect.bottom;
    // Stored before the messages, so handlers that ask for the rect see the new one. An unchanged
    // rect sends neither WM_SIZE nor WM_MOVE.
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
    // A child's rect is relative to its parent's client area and needs that origin added; a
    // top-level rect is in screen coordinates already.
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

// A null window stands for the screen. Each point is shifted by the difference of the two client
// origins, and the same shift is returned packed into two 16-bit halves.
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
    case SM_CXSIZE: return 18; // a caption button
    default: return 0;
    }
}

namespace ktw {

// Later GetSystemMetrics and GetDeviceCaps calls use the new size; no window is told of the
// change.
void SetScreenSize(int cx, int cy)
{
    g_screenX = cx;
    g_screenY = cy;
}

} // namespace ktw
