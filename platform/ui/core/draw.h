// The drawing calls of GDI that the programs make while they paint (rectangles, text,
// filled and inverted rectangles, icons, with pens, brushes and text colours), kept as a
// record per paint: the calls between BeginPaint and EndPaint of a window are collected
// with the state they were drawn in, and at EndPaint they become the window's last paint.
// A test reads what a window drew from it; the renderer replays it.
//
// Drawing on a device context that is not a paint's (GetDC) changes the context's state
// but leaves no record.
#pragma once
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/window.h"

#include <functional>
#include <string>
#include <vector>

KTW_DECLARE_HANDLE(HPEN);

#define TRANSPARENT 1
#define OPAQUE 2

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14

COLORREF SetTextColor(HDC dc, COLORREF color); // answers the previous colour
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode); // TRANSPARENT or OPAQUE; answers the previous mode
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
// The colours of the window system's elements (COLOR_WINDOW white, COLOR_WINDOWTEXT black ...).
COLORREF GetSysColor(int index);

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// Pens and brushes are selected with SelectObject (gdi.h) and freed with DeleteObject.
// A brush may also be a system colour plus one, as in a window class's background.

// The rectangle is drawn with the current pen and filled with the current brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int* dx);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL InvertRect(HDC dc, const RECT* rect); // void in Windows 3.1; the answer can be ignored

namespace ktw {

// A pen or a brush as it was when a call drew with it.
struct DrawPen {
    bool null = false; // NULL_PEN or PS_NULL: no outline
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = RGB(0, 0, 0);
};
struct DrawBrush {
    bool hollow = false; // NULL_BRUSH: no fill
    COLORREF color = RGB(255, 255, 255);
};

enum class DrawKind { Rectangle, Text, FillRect, Icon, InvertRect };

struct DrawCall {
    DrawKind kind = DrawKind::Rectangle;
    RECT rect {};        // Rectangle, FillRect, InvertRect; ExtTextOut's rectangle (or empty)
    POINT at {};         // Text and Icon: the reference point
    std::string text;    // Text
    UINT options = 0;    // Text: ETO_OPAQUE, ETO_CLIPPED (TextOut: 0)
    bool hasRect = false; // Text: ExtTextOut was given a rectangle
    DrawPen pen;          // Rectangle
    DrawBrush brush;      // Rectangle, FillRect
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    HFONT font = nullptr; // Text: the selected font (NULL: the system font)
    HICON icon = nullptr; // Icon
};

// The calls of the window's last complete paint (empty before its first).
const std::vector<DrawCall>& LastPaint(HWND hwnd);
// How many paints of the window have ended.
std::size_t PaintCount(HWND hwnd);
// Called at the end of every paint with the window and its calls (the renderer).
using PaintListener = std::function<void(HWND, const std::vector<DrawCall>&)>;
void SetPaintListener(PaintListener listener);

const char* DrawKindName(DrawKind kind);
// One line per call, for test messages: kind, rectangle or point, text, colours.
std::string DescribePaint(const std::vector<DrawCall>& calls);

} // namespace ktw

namespace ktw::detail {
// Kept by BeginPaint and EndPaint (window.cpp) and by SelectObject, DeleteObject and the
// reset of GDI (gdi.cpp).
void BeginPaintRecord(HWND hwnd, HDC dc);
void EndPaintRecord(HWND hwnd, HDC dc);
bool IsDrawObject(HGDIOBJ obj);
HGDIOBJ SelectDrawObject(HDC dc, HGDIOBJ obj); // a pen or brush; answers the previous one
bool DeleteDrawObject(HGDIOBJ obj);
void ReleaseDrawState(HDC dc);
void ResetDraw();
} // namespace ktw::detail
