/*
 * Keeps fonts, device contexts and loaded icons as records in maps keyed by handle numbers, and
 * measures text from them. A measuring call goes from the DC to its selected font, from the font
 * handle to a LOGFONT, and from there to the installed service or, without one, to the fixed
 * metrics. Pens, brushes and other drawing state are left to the drawing code, which SelectObject,
 * DeleteObject and the DC release calls reach from here. ResetGdi empties the maps and drops the
 * service, so a service has to be installed again after it.
 */
#include "platform/ui/core/gdi.h"

#include "platform/ui/core/draw.h"
#include "platform/ui/core/internal.h"
#include "platform/ui/core/resources.h"
#include "platform/win/cp1252.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct Dc {
    HWND hwnd = nullptr;
    // Null until a font is selected; FontOf then resolves it to the system font.
    HFONT font = nullptr;
};

std::map<std::uintptr_t, LOGFONT> g_fonts;
std::map<std::uintptr_t, Dc> g_dcs;
// ResetGdi leaves the handle counters alone, so a handle from before a reset is not handed out
// again and stays unknown.
std::uintptr_t g_nextFont = 0x50000;
std::uintptr_t g_nextDc = 0x60000;
// Not owned: nothing here deletes it, so whoever installs it must keep it alive until it is
// replaced or reset.
ktw::TextMetricsService* g_service = nullptr;
std::map<std::uintptr_t, int> g_icons; // loaded program icons
std::uintptr_t g_nextIcon = 0x70000;

// Stock objects have fixed handles of their own.
const std::uintptr_t kStockBase = 0x40000;

LOGFONT SystemFont()
{
    LOGFONT lf {};
    lf.lfHeight = 16;
    lf.lfWidth = 8;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "System");
    return lf;
}

// An lfHeight of -13 with no width gives height 13, ascent 13 - 3 = 10 and character width 14 / 2
// = 7.
ktw::FontMetrics Fixed(const LOGFONT& lf)
{
    int h = std::abs(lf.lfHeight);
    if (h == 0) {
        h = 16;
    }
    int w = lf.lfWidth > 0 ? lf.lfWidth : (h + 1) / 2;
    return ktw::FontMetrics { h, h - h / 4, w, w, 0, 0 };
}

ktw::FontMetrics MetricsOf(const LOGFONT& lf) { return g_service ? g_service->Metrics(lf) : Fixed(lf); }

int WidthOf(const LOGFONT& lf, const char* text, int count)
{
    // Stops empty runs before the service is asked; a null text with count 0 is therefore fine.
    if (count <= 0) {
        return 0;
    }
    return g_service ? g_service->TextWidth(lf, text, count) : Fixed(lf).aveCharWidth * count;
}

// The pointer refers into the map and stays valid until that DC is released, even when other DCs
// come and go.
Dc* D(HDC dc)
{
    auto it = g_dcs.find(reinterpret_cast<std::uintptr_t>(dc));
    return it == g_dcs.end() ? nullptr : &it->second;
}

HDC NewDc(HWND hwnd)
{
    std::uintptr_t h = g_nextDc;
    g_nextDc += 4;
    g_dcs[h] = Dc { hwnd, nullptr };
    return reinterpret_cast<HDC>(h);
}

} // namespace

namespace ktw::detail {
void ResetGdi()
{
    g_fonts.clear();
    g_dcs.clear();
    g_icons.clear();
    g_service = nullptr;
    ResetDraw();
}
} // namespace ktw::detail

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONT lf {};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) {
        // Copies at most 31 characters; the zeroed LOGFONT supplies the terminator for longer
        // names.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf) {
        return nullptr;
    }
    std::uintptr_t h = g_nextFont;
    g_nextFont += 4;
    g_fonts[h] = *lf;
    return reinterpret_cast<HFONT>(h);
}

HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index > 20) {
        return nullptr;
    }
    // SYSTEM_FONT, index 13, becomes 0x40000 + 52 = 0x40034. FontOf and IsFont rely on this
    // spacing of 4.
    return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<std::uintptr_t>(index) * 4);
}

BOOL DeleteObject(HGDIOBJ obj)
{
    auto h = reinterpret_cast<std::uintptr_t>(obj);
    if (h >= kStockBase && h < kStockBase + 0x100) {
        return TRUE; // stock objects are never deleted
    }
    // A deleted font may still be selected in a DC. Its handle is then unknown to FontOf, and the
    // DC measures with the system font.
    return g_fonts.erase(h) || ktw::detail::DeleteDrawObject(obj) ? TRUE : FALSE;
}

int GetObject(HGDIOBJ obj, int size, LPVOID out)
{
    // Answers for fonts, stock ones included; for other objects, or a buffer smaller than a
    // LOGFONT, the result is 0 and nothing is written.
    if (!ktw::IsFont(obj) || size < static_cast<int>(sizeof(LOGFONT)) || !out) {
        return 0;
    }
    LOGFONT lf = ktw::FontOf(static_cast<HFONT>(obj));
    std::memcpy(out, &lf, sizeof lf);
    return sizeof lf;
}

HDC GetDC(HWND hwnd) { return NewDc(hwnd); }

int ReleaseDC(HWND, HDC dc)
{
    // The drawing code keeps its own state per DC, which has to go together with the record here.
    ktw::detail::ReleaseDrawState(dc);
    return g_dcs.erase(reinterpret_cast<std::uintptr_t>(dc)) ? 1 : 0;
}

// The new DC has no window and does not take over the font of the DC passed in.
HDC CreateCompatibleDC(HDC) { return NewDc(nullptr); }

BOOL DeleteDC(HDC dc)
{
    ktw::detail::ReleaseDrawState(dc);
    return g_dcs.erase(reinterpret_cast<std::uintptr_t>(dc)) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj)
{
    Dc* d = D(dc);
    if (!d) {
        return nullptr;
    }
    if (ktw::IsFont(obj)) {
        // A DC without a selection reports the stock system font as its old one, so the usual
        // select, use, select back sequence gets a valid font handle to restore.
        HFONT old = d->font ? d->font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        d->font = static_cast<HFONT>(obj);
        return old;
    }
    return ktw::detail::SelectDrawObject(dc, obj); // pens and brushes
}

// The DC is ignored, so the resolution and size are the same for each DC.
int GetDeviceCaps(HDC, int index)
{
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    default: return 0;
    }
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm)
{
    if (!tm) {
        return FALSE;
    }
    LOGFONT lf = ktw::FontOf(ktw::DcFont(dc));
    ktw::FontMetrics m = MetricsOf(lf);
    *tm = TEXTMETRIC {};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.height - m.ascent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = lf.lfWeight;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size)
{
    // A null text passes when count is 0 or less; the width is then 0 but the height is still
    // filled in.
    if (!size || (!text && count > 0)) {
        return FALSE;
    }
    LOGFONT lf = ktw::FontOf(ktw::DcFont(dc));
    size->cx = WidthOf(lf, text, count);
    size->cy = MetricsOf(lf).height;
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count)
{
    // Stays zero when the call below fails, so failure comes back as 0. Each extent is cut to 16
    // bits in the result.
    SIZE s {};
    GetTextExtentPoint(dc, text, count, &s);
    return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tabCount, const int* tabStops)
{
    LOGFONT lf = ktw::FontOf(ktw::DcFont(dc));
    ktw::FontMetrics m = MetricsOf(lf);
    int x = 0;
    int start = 0;
    // Runs one step past the text so that the piece after the last tab is measured too. With the
    // fixed system font "ab\tc" goes 16, then to the stop at 64, then 72.
    for (int i = 0; i <= count; ++i) {
        if (i < count && text[i] != '\t') {
            continue;
        }
        x += WidthOf(lf, text + start, i - start);
        start = i + 1;
        if (i == count) {
            break;
        }
        if (tabCount <= 0 || !tabStops) {
            int step = 8 * m.aveCharWidth;
            // Text that ends exactly on a stop moves on to the next one: with a step of 64, x = 64
            // becomes 128.
            x = (x / step + 1) * step;
        } else if (tabCount == 1) {
            int step = std::max(1, tabStops[0]);
            x = (x / step + 1) * step;
        } else {
            int next = -1;
            // Takes the first stop in array order that lies right of x, so the stops must be in
            // ascending order.
            for (int k = 0; k < tabCount; ++k) {
                if (tabStops[k] > x) {
                    next = tabStops[k];
                    break;
                }
            }
            x = next >= 0 ? next : x + WidthOf(lf, " ", 1);
        }
    }
    return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(m.height));
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) {
        return -1;
    }
    // The product is formed in 64 bits, so it cannot overflow before the division.
    long long p = static_cast<long long>(number) * numerator;
    long long d = denominator;
    bool negative = (p < 0) != (d < 0);
    long long ap = p < 0 ? -p : p, ad = d < 0 ? -d : d;
    // Works on magnitudes and adds half the divisor, which rounds halves away from zero: -7 * 1 /
    // 2 gives (7 + 1) / 2 = 4, so -4.
    long long r = (ap + ad / 2) / ad;
    r = negative ? -r : r;
    return static_cast<int>(r);
}

LONG GetDialogBaseUnits()
{
    SIZE s = ktw::FontBaseUnits(nullptr);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy)));
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name)
{
    if (!name) {
        return nullptr;
    }
    if (!inst && IS_INTRESOURCE(name)) {
        // Such an icon is its own resource number and is not recorded in g_icons, so DestroyIcon
        // returns FALSE for it.
        return reinterpret_cast<HICON>(const_cast<char*>(name)); // the system's icons
    }
    if (!ktw::FindIcon(inst, name)) {
        return nullptr;
    }
    std::uintptr_t h = g_nextIcon;
    g_nextIcon += 4;
    // The map serves as a set: the value 1 means nothing beyond presence. Loading the same icon
    // twice gives two handles, each to be destroyed.
    g_icons[h] = 1;
    return reinterpret_cast<HICON>(h);
}

BOOL DestroyIcon(HICON icon) { return g_icons.erase(reinterpret_cast<std::uintptr_t>(icon)) ? TRUE : FALSE; }

namespace ktw {

void SetTextMetricsService(TextMetricsService* service) { g_service = service; }

LOGFONT FontOf(HFONT font)
{
    auto it = g_fonts.find(reinterpret_cast<std::uintptr_t>(font));
    if (it != g_fonts.end()) {
        return it->second;
    }
    auto h = reinterpret_cast<std::uintptr_t>(font);
    // The one stock font with a description of its own; the fixed metrics make it 12 high and 6
    // wide. The other stock fonts measure as the system font.
    if (h == kStockBase + ANSI_VAR_FONT * 4) {
        LOGFONT lf {};
        lf.lfHeight = 12;
        std::strcpy(lf.lfFaceName, "Helv");
        return lf;
    }
    return SystemFont();
}

bool IsFont(HGDIOBJ obj)
{
    auto h = reinterpret_cast<std::uintptr_t>(obj);
    if (g_fonts.count(h)) {
        return true;
    }
    // Accepts the stock indexes 10 to 16, that is 0x40028 to 0x40040 in steps of 4. Null is not a
    // font.
    return h >= kStockBase + OEM_FIXED_FONT * 4 && h <= kStockBase + SYSTEM_FIXED_FONT * 4 && (h - kStockBase) % 4 == 0;
}

// Null stands both for an unknown DC and for one with no font selected; FontOf treats the two
// alike.
HFONT DcFont(HDC dc)
{
    Dc* d = D(dc);
    return d ? d->font : nullptr;
}

HWND DcWindow(HDC dc)
{
    Dc* d = D(dc);
    return d ? d->hwnd : nullptr;
}

SIZE FontBaseUnits(HFONT font)
{
    ktw::FontMetrics m = MetricsOf(FontOf(font));
    return SIZE { m.aveCharWidth, m.height };
}

// Rises with GetDC and CreateCompatibleDC and falls with ReleaseDC and DeleteDC, so balanced code
// brings it back to where it started.
std::size_t LiveDcCount() { return g_dcs.size(); }

} // namespace ktw
