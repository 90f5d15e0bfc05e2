// The progress control: a framed two-colour bar with the percent in its middle, the
// characters changing colour where the bar ends.
#include "setup/setup.h"

#include "platform/ui/core/draw.h"

#include <cstdio>

namespace {
// Registers and paints a progress bar as a window class, so that a dialog template can name it
// like a built-in control. PGM_SETPERCENT stores the percent in the window's extra bytes and
// forces a paint, which reads it back along with the size kept by WM_CREATE and WM_SIZE. Each bar
// holds its own state.
const int kPercent = 0, kWidth = 2, kHeight = 4; // window words
}

BOOL RegisterProgressClass()
{
    WNDCLASS wc {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ProgressWndProc;
    wc.cbClsExtra = 0;
    // Three 16-bit words at byte offsets 0, 2 and 4; a further word needs more room here.
    wc.cbWndExtra = 6;
    wc.hInstance = g_setup.instance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = kProgressClass;
    return RegisterClass(&wc) ? TRUE : FALSE;
}

LRESULT ProgressWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowWord(hwnd, kPercent, 0);
        SetWindowWord(hwnd, kWidth, static_cast<WORD>(cs ? cs->cx : 0));
        SetWindowWord(hwnd, kHeight, static_cast<WORD>(cs ? cs->cy : 0));
        return 1;
    }
    case WM_SIZE:
        SetWindowWord(hwnd, kWidth, LOWORD(static_cast<WPARAM>(lParam)));
        SetWindowWord(hwnd, kHeight, HIWORD(static_cast<WPARAM>(lParam)));
        return 1;
    case PGM_SETPERCENT: {
        SetWindowWord(hwnd, kPercent, static_cast<WORD>(wParam));
        RECT r;
        GetClientRect(hwnd, &r);
        // The frame does not depend on the percent, so it stays out of the update; no erase is
        // needed, as WM_PAINT fills the inside opaquely.
        RECT inner { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 };
        InvalidateRect(hwnd, &inner, FALSE);
        UpdateWindow(hwnd);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        int percent = GetWindowWord(hwnd, kPercent);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, 0, 0, GetWindowWord(hwnd, kWidth), GetWindowWord(hwnd, kHeight));

        RECT client;
        GetClientRect(hwnd, &client);
        char text[16];
        int n = std::snprintf(text, sizeof text, " %d%% ", percent);
        SIZE extent {};
        GetTextExtentPoint(dc, text, n, &extent);
        int x = client.right / 2;
        int y = (client.bottom - extent.cy) / 2;
        SetTextAlign(dc, TA_CENTER | TA_TOP);
        // Where the colours meet, one pixel in for the left frame: 50 percent of a width of 200
        // gives 101. Percent 0 gives 1, an empty filled part; 100 gives 201, cut to 199.
        LONG split = percent * client.right / 100 + 1;
        if (split > client.right - 1) {
            split = client.right - 1; // the frame stays
        }
        RECT filled { 1, 1, split, client.bottom - 1 };
        SetBkColor(dc, RGB(0, 0, 255));
        SetTextColor(dc, RGB(255, 255, 255));
        // The same text goes to the same place twice, clipped to either side of split, so a
        // character on the boundary shows both colours.
        ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text, static_cast<UINT>(n), nullptr);
        RECT rest { split, 1, client.right - 1, client.bottom - 1 };
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 255));
        ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, static_cast<UINT>(n), nullptr);

        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
