// The drawing record: device-context drawing state, pens and brushes, and the calls of
// each paint kept per window.
#include "platform/ui/core/draw.h"

#include <cstdio>
#include <map>

namespace {

// Keeps drawing state per device context and turns drawing calls into DrawCall records instead of
// pixels. BeginPaintRecord ties a context to a window; from then on each drawing call builds a
// DrawCall and passes it to Record, which adds the context's colours and modes and appends it to
// that window's open paint. EndPaintRecord moves the finished list to g_paints, where LastPaint
// and PaintCount read it, and hands it to the listener. The maps are shared by all these functions
// without locking.
struct DcState {
    HGDIOBJ pen = nullptr;   // NULL: the black stock pen
    HGDIOBJ brush = nullptr; // NULL: the white stock brush
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
};

// isPen decides which of the two members is read; PenOf and BrushOf turn away an object of the
// other sort.
struct Object {
    bool isPen = false;
    ktw::DrawPen pen;
    ktw::DrawBrush brush;
};

struct Paint {
    HDC dc = nullptr;
    std::vector<ktw::DrawCall> calls;
};

struct WindowPaints {
    std::vector<ktw::DrawCall> last;
    std::size_t count = 0;
};

std::map<std::uintptr_t, DcState> g_dcState;
std::map<std::uintptr_t, Object> g_objects;
// Pens and brushes share this counter, which steps by 4 (0x80000, 0x80004, ...), so a handle names
// one object only. ResetDraw leaves it running, so a handle from before a reset does not come to
// name a newer object.
std::uintptr_t g_nextObject = 0x80000;
std::map<HDC, HWND> g_paintDcs;      // device contexts of paints under way
std::map<HWND, Paint> g_openPaints;  // by window
std::map<HWND, WindowPaints> g_paints;
ktw::PaintListener g_listener;
const std::vector<ktw::DrawCall> kNoCalls;

std::uintptr_t Key(const void* h) { return reinterpret_cast<std::uintptr_t>(h); }

DcState& StateOf(HDC dc) { return g_dcState[Key(dc)]; }

bool IsStock(HGDIOBJ obj, int index) { return obj == GetStockObject(index); }

COLORREF Gray(BYTE v) { return RGB(v, v, v); }

// The pen or brush a handle stands for: a stock object, a system colour (brushes) or one
// that was created.
bool DescribeObject(HGDIOBJ obj, Object& out)
{
    struct Stock {
        int index;
        bool isPen;
        bool none;
        COLORREF color;
    };
    static const Stock kStock[] = {
        { WHITE_BRUSH, false, false, Gray(255) }, { LTGRAY_BRUSH, false, false, Gray(192) },
        { GRAY_BRUSH, false, false, Gray(128) },  { DKGRAY_BRUSH, false, false, Gray(64) },
        { BLACK_BRUSH, false, false, Gray(0) },   { NULL_BRUSH, false, true, Gray(255) },
        { WHITE_PEN, true, false, Gray(255) },    { BLACK_PEN, true, false, Gray(0) },
        { NULL_PEN, true, true, Gray(0) },
    };
    // Stock objects are compared first, then created ones, and small numbers are tried last as
    // system colours.
    for (const Stock& s : kStock) {
        if (IsStock(obj, s.index)) {
            out = Object {};
            out.isPen = s.isPen;
            out.pen.null = s.none;
            out.pen.color = s.color;
            out.brush.hollow = s.none;
            out.brush.color = s.color;
            return true;
        }
    }
    auto it = g_objects.find(Key(obj));
    if (it != g_objects.end()) {
        out = it->second;
        return true;
    }
    std::uintptr_t h = Key(obj);
    // Handle 14, for example, is COLOR_HIGHLIGHT (13) plus one and gives RGB(0, 0, 128). Zero is
    // left out, so a null handle describes nothing.
    if (h >= 1 && h <= 32) { // a system colour plus one
        out = Object {};
        out.brush.color = GetSysColor(static_cast<int>(h - 1));
        return true;
    }
    return false;
}

// Falls back to a default DrawPen, solid black and 1 wide, when no pen was selected or the
// selected handle no longer describes a pen, for instance after its deletion.
ktw::DrawPen PenOf(const DcState& s)
{
    Object o;
    return s.pen && DescribeObject(s.pen, o) && o.isPen ? o.pen : ktw::DrawPen {};
}

// A null, unknown or pen handle gives the default DrawBrush, which is solid white and not hollow.
ktw::DrawBrush BrushOf(HGDIOBJ brush)
{
    Object o;
    return brush && DescribeObject(brush, o) && !o.isPen ? o.brush : ktw::DrawBrush {};
}

// A call with the context's state; kept when the context is a paint's.
bool Record(HDC dc, ktw::DrawCall call)
{
    if (!dc) {
        return false;
    }
    // A context outside a paint still counts as success: the drawing functions answer TRUE though
    // nothing is kept.
    auto it = g_paintDcs.find(dc);
    if (it == g_paintDcs.end()) {
        return true;
    }
    const DcState& s = StateOf(dc);
    // The state is copied at the moment of the call, so a later SetTextColor or SetBkMode on the
    // same context does not alter calls already recorded.
    call.textColor = s.textColor;
    call.bkColor = s.bkColor;
    call.bkMode = s.bkMode;
    call.textAlign = s.textAlign;
    g_openPaints[it->second].calls.push_back(std::move(call));
    return true;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    COLORREF old = StateOf(dc).textColor;
    StateOf(dc).textColor = color;
    return old;
}

COLORREF GetTextColor(HDC dc) { return StateOf(dc).textColor; }

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    COLORREF old = StateOf(dc).bkColor;
    StateOf(dc).bkColor = color;
    return old;
}

COLORREF GetBkColor(HDC dc) { return StateOf(dc).bkColor; }

int SetBkMode(HDC dc, int mode)
{
    // An unknown mode leaves the state as it was; the answer 0 is neither TRANSPARENT nor OPAQUE,
    // so it can't be mistaken for a previous mode.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        return 0;
    }
    int old = StateOf(dc).bkMode;
    StateOf(dc).bkMode = mode;
    return old;
}

int GetBkMode(HDC dc) { return StateOf(dc).bkMode; }

UINT SetTextAlign(HDC dc, UINT align)
{
    UINT old = StateOf(dc).textAlign;
    StateOf(dc).textAlign = align;
    return old;
}

UINT GetTextAlign(HDC dc) { return StateOf(dc).textAlign; }

COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    default: return RGB(192, 192, 192);
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    Object o;
    o.isPen = true;
    o.pen.style = style;
    o.pen.null = style == PS_NULL;
    // Widths below 1 become 1, so CreatePen(PS_SOLID, 0, color) records a pen 1 wide.
    o.pen.width = width < 1 ? 1 : width;
    o.pen.color = color;
    std::uintptr_t h = g_nextObject;
    g_nextObject += 4;
    g_objects[h] = o;
    return reinterpret_cast<HPEN>(h);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    Object o;
    o.brush.color = color;
    std::uintptr_t h = g_nextObject;
    g_nextObject += 4;
    g_objects[h] = o;
    return reinterpret_cast<HBRUSH>(h);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    ktw::DrawCall c;
    c.kind = ktw::DrawKind::Rectangle;
    c.rect = RECT { left, top, right, bottom };
    c.pen = PenOf(StateOf(dc));
    c.brush = BrushOf(StateOf(dc).brush);
    return Record(dc, std::move(c)) ? TRUE : FALSE;
}

// The last parameter, the character spacing, is ignored. A call with no text is still recorded,
// with its options and rectangle, so an ETO_OPAQUE call made only to fill an area is not lost.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int*)
{
    ktw::DrawCall c;
    c.kind = ktw::DrawKind::Text;
    c.at = POINT { x, y };
    c.options = options;
    if (rect) {
        c.rect = *rect;
        c.hasRect = true;
    }
    if (text && count > 0) {
        // Exactly count characters are taken, so the text needs no terminating NUL but must be at
        // least that long.
        c.text.assign(text, count);
    }
    c.font = ktw::DcFont(dc);
    return Record(dc, std::move(c)) ? TRUE : FALSE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    return ExtTextOut(dc, x, y, 0, nullptr, text, count < 0 ? 0 : static_cast<UINT>(count), nullptr);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect) {
        return 0;
    }
    ktw::DrawCall c;
    c.kind = ktw::DrawKind::FillRect;
    c.rect = *rect;
    // The brush comes from the argument; the one selected in the context plays no part here.
    c.brush = BrushOf(brush);
    return Record(dc, std::move(c)) ? 1 : 0;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    if (!icon) {
        return FALSE;
    }
    ktw::DrawCall c;
    c.kind = ktw::DrawKind::Icon;
    c.at = POINT { x, y };
    c.icon = icon;
    return Record(dc, std::move(c)) ? TRUE : FALSE;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    if (!rect) {
        return FALSE;
    }
    ktw::DrawCall c;
    c.kind = ktw::DrawKind::InvertRect;
    c.rect = *rect;
    return Record(dc, std::move(c)) ? TRUE : FALSE;
}

namespace ktw {

// The reference stays valid until ResetDraw, but the list behind it is replaced when the window's
// next paint ends; copy it to compare two paints.
const std::vector<DrawCall>& LastPaint(HWND hwnd)
{
    auto it = g_paints.find(hwnd);
    return it == g_paints.end() ? kNoCalls : it->second.last;
}

std::size_t PaintCount(HWND hwnd)
{
    auto it = g_paints.find(hwnd);
    return it == g_paints.end() ? 0 : it->second.count;
}

void SetPaintListener(PaintListener listener) { g_listener = std::move(listener); }

const char* DrawKindName(DrawKind kind)
{
    switch (kind) {
    case DrawKind::Rectangle: return "Rectangle";
    case DrawKind::Text: return "Text";
    case DrawKind::FillRect: return "FillRect";
    case DrawKind::Icon: return "Icon";
    case DrawKind::InvertRect: return "InvertRect";
    }
    return "?";
}

std::string DescribePaint(const std::vector<DrawCall>& calls)
{
    std::string out;
    char line[160];
    for (const DrawCall& c : calls) {
        std::snprintf(line, sizeof line, "%s (%d,%d,%d,%d) at (%d,%d) text %06X bk %06X mode %d", DrawKindName(c.kind),
                      c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.at.x, c.at.y, c.textColor, c.bkColor,
                      c.bkMode);
        out += line;
        if (c.kind == DrawKind::Rectangle || c.kind == DrawKind::FillRect) {
            std::snprintf(line, sizeof line, " pen %s%06X brush %s%06X", c.pen.null ? "none " : "", c.pen.color,
                          c.brush.hollow ? "none " : "", c.brush.color);
            out += line;
        }
        if (c.kind == DrawKind::Text) {
            // The text is appended to the string directly, so its length is not bound by the size
            // of the line buffer.
            out += " \"" + c.text + "\"";
        }
        out += "\n";
    }
    return out;
}

} // namespace ktw

namespace ktw::detail {

// Record needs both entries: the context leads to the window, and the window to its list of calls.
// Starting again for the same window drops the calls gathered so far.
void BeginPaintRecord(HWND hwnd, HDC dc)
{
    if (!dc) {
        return;
    }
    g_paintDcs[dc] = hwnd;
    g_openPaints[hwnd] = Paint { dc, {} };
}

void EndPaintRecord(HWND hwnd, HDC dc)
{
    auto open = g_openPaints.find(hwnd);
    // Only the context that opened the window's current paint can end it; any other leaves the
    // record open and the count unchanged.
    if (open == g_openPaints.end() || open->second.dc != dc) {
        return;
    }
    WindowPaints& wp = g_paints[hwnd];
    wp.last = std::move(open->second.calls);
    ++wp.count;
    // The paint is closed before the listener runs, so a listener that asks LastPaint or
    // PaintCount already sees this paint.
    g_openPaints.erase(open);
    g_paintDcs.erase(dc);
    if (g_listener) {
        g_listener(hwnd, wp.last);
    }
}

bool IsDrawObject(HGDIOBJ obj)
{
    Object o;
    return obj && DescribeObject(obj, o);
}

HGDIOBJ SelectDrawObject(HDC dc, HGDIOBJ obj)
{
    Object o;
    if (!DescribeObject(obj, o)) {
        return nullptr;
    }
    DcState& s = StateOf(dc);
    // The object's own kind picks the slot, so selecting a brush leaves the pen alone. An empty
    // slot is answered as the stock object it stands for, which lets the caller select the old one
    // back later.
    HGDIOBJ& slot = o.isPen ? s.pen : s.brush;
    HGDIOBJ old = slot ? slot : GetStockObject(o.isPen ? BLACK_PEN : WHITE_BRUSH);
    slot = obj;
    return old;
}

// Stock objects and system colours are not in g_objects, so they give false and remain usable.
// Recorded calls hold copies of their pen and brush and are not affected.
bool DeleteDrawObject(HGDIOBJ obj) { return g_objects.erase(Key(obj)) > 0; }

// Forgets the context's state, so the same handle starts from the defaults when used again. A
// paint still open on it is discarded without being counted or reported, so EndPaintRecord must
// come first for a paint to be kept.
void ReleaseDrawState(HDC dc)
{
    g_dcState.erase(Key(dc));
    auto it = g_paintDcs.find(dc);
    if (it != g_paintDcs.end()) {
        g_openPaints.erase(it->second);
        g_paintDcs.erase(it);
    }
}

void ResetDraw()
{
    g_dcState.clear();
    g_objects.clear();
    g_paintDcs.clear();
    g_openPaints.clear();
    g_paints.clear();
    g_listener = nullptr;
}

} // namespace ktw::detail
