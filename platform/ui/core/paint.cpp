// Invalid areas and painting: WM_PAINT and WM_ERASEBKGND through BeginPaint/EndPaint.
#include "platform/ui/core/windowstate.h"
#include "platform/ui/core/draw.h"

#include "platform/ui/core/draw.h"
#include "platform/ui/core/gdi.h"

using namespace ktw::detail;

// The rectangle is ignored: a window is either wholly invalid or not at all. A null handle marks
// every window.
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
    // A pending erase survives a later call that does not ask for one.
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
    // A hidden window keeps its invalid flag, so it can still be painted once shown.
    if (w->invalid && IsWindowVisible(hwnd)) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
        // Looked up again because the handler may have destroyed the window. Clearing here also
        // covers a handler that never called BeginPaint.
        if (Window* again = Get(hwnd)) {
            again->invalid = false;
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    // Filled on every path, so that the EndPaint that follows never releases what the
    // caller's structure held before.
    if (ps) {
        *ps = PAINTSTRUCT{};
    }
    Window* w = Get(hwnd);
    if (!w || !ps) {
        return nullptr;
    }
    ps->hdc = GetDC(hwnd);
    ktw::detail::BeginPaintRecord(hwnd, ps->hdc);
    ps->fErase = w->erase;
    GetClientRect(hwnd, &ps->rcPaint);
    if (w->erase) {
        // Cleared before sending, so that an erase requested by the handler itself is kept for the
        // next painting. fErase ends up TRUE only if the handler answers zero, leaving the erasing
        // to the caller.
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
    // A null hdc, as left by a failed BeginPaint, releases nothing.
    if (ps && ps->hdc) {
        ktw::detail::EndPaintRecord(hwnd, ps->hdc);
        ReleaseDC(hwnd, ps->hdc);
    }
    return TRUE;
}

namespace {
std::function<void(HWND, BOOL)> g_flashObserver;
}

void ktw::SetFlashObserver(std::function<void(HWND, BOOL)> observer) { g_flashObserver = std::move(observer); }

BOOL FlashWindow(HWND hwnd, BOOL invert)
{
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    Notify(hwnd, ktw::Change::Paint);
    if (g_flashObserver) {
        // Called through a copy, so the observer may replace itself during the call.
        auto o = g_flashObserver;
        o(hwnd, invert);
    }
    // The answer tells whether the window is the active one, whatever invert says.
    return hwnd == g_active;
}
