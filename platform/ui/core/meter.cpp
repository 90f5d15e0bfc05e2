// The meter control: range, position, the parent's colour choice before each drawing.
#include "platform/ui/core/meter.h"

#include "platform/ui/core/internal.h"

#include <algorithm>

namespace {

// Hangs on the window as its model, so it lives and dies with the window's own record.
struct Meter : ktw::detail::ControlModel {
    ktw::MeterState s;
};

int g_libraryUsers = 0;

// The dynamic_cast gives null for a window whose model is of another kind, so callers may pass any
// handle and must test the result.
Meter* Of(HWND hwnd)
{
    auto* w = ktw::detail::Get(hwnd);
    return w ? dynamic_cast<Meter*>(w->model.get()) : nullptr;
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, FALSE);
    ktw::NotifyChange(hwnd, ktw::Change::Content);
}

LRESULT MeterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Meter* m = Of(hwnd);
    switch (msg) {
    case WM_NCCREATE:
        if (auto* w = ktw::detail::Get(hwnd)) {
            w->model = std::make_unique<Meter>();
        }
        return TRUE;
    case CPM_SETRANGE:
        if (m) {
            // Only the low word counts, and a range of 0 becomes 1. The position is then pulled
            // down with it: 80 in a range cut to 50 becomes 50.
            m->s.range = std::max(1, static_cast<int>(static_cast<WORD>(wParam)));
            m->s.pos = std::min(m->s.pos, m->s.range);
            Redraw(hwnd);
        }
        return 0;
    case CPM_SETPOS:
        if (m) {
            int pos = std::clamp(static_cast<int>(static_cast<WORD>(wParam)), 0, m->s.range);
            if (pos != m->s.pos) {
                m->s.pos = pos;
                Redraw(hwnd);
            }
        }
        return 0;
    case CPM_GETPOS: return m ? m->s.pos : 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (HWND parent = GetParent(hwnd)) {
            // Sent, not posted, so a parent that answers with MeterSetBarColor has stored its
            // colour before EndPaint runs.
            SendMessage(parent, CPM_NOTIFY, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(1, CPM_NOTIFY_DRAWBAR));
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

BOOL MeterSetBarColor(HWND meter, int, COLORREF color)
{
    Meter* m = Of(meter);
    if (!m) {
        return FALSE;
    }
    if (m->s.bar != color) {
        m->s.bar = color;
        // Notifies without InvalidateRect: the parent may call this from inside WM_PAINT, after
        // BeginPaint cleared the invalid flag, and invalidating would set it again.
        ktw::NotifyChange(meter, ktw::Change::Content);
    }
    return TRUE;
}

int MeterLibraryOpen() { return ++g_libraryUsers; }
// Stays at 0 when closes outnumber opens.
int MeterLibraryClose() { return g_libraryUsers > 0 ? --g_libraryUsers : 0; }

namespace ktw {

const MeterState* MeterOf(HWND meter)
{
    Meter* m = Of(meter);
    if (!m) {
        return nullptr;
    }
    RECT r {};
    GetClientRect(meter, &r);
    // Worked out afresh from the client area on each call, so it follows resizing; a square meter
    // counts as horizontal. The pointer returned leads into the window's own state.
    m->s.vertical = r.bottom - r.top > r.right - r.left;
    return &m->s;
}

int MeterLibraryUsers() { return g_libraryUsers; }

} // namespace ktw

namespace ktw::detail {

void RegisterMeterClass()
{
    WNDCLASS wc {};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = MeterProc;
    wc.lpszClassName = "CPMeter";
    RegisterClass(&wc);
}

void RegisterCustomControlClasses()
{
    RegisterGridClass();
    RegisterMeterClass();
}

} // namespace ktw::detail
