// The part of GDI the programs use to measure text: fonts, device contexts, text metrics
// and text extents. Measurement goes through a text-metrics service: the renderer installs
// the desktop's; without one, fixed metrics apply, so tests get the same numbers anywhere:
// - a font of height h (lfHeight, its magnitude; 0 means 16) is h pixels high, with an
//   ascent of h - h/4, and every character is as wide as its average character width:
//   lfWidth when given, else (h + 1) / 2; the system font is 16 high and 8 wide;
// - a tab in GetTabbedTextExtent moves to the next tab stop (no stops: every 8 average
//   character widths; one stop: every that many pixels); past the last stop it counts as
//   one character.
#pragma once
#include "platform/win/windef.h"

#include <string>

#define LF_FACESIZE 32
struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    LONG tmOverhang;
};

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define COLOR_WINDOW 5
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* lf);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ obj);
int GetObject(HGDIOBJ obj, int size, LPVOID out); // fonts: fills a LOGFONT

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
int GetDeviceCaps(HDC dc, int index);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count); // MAKELONG(cx, cy)
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tabCount, const int* tabStops);
int MulDiv(int number, int numerator, int denominator);
LONG GetDialogBaseUnits(); // MAKELONG(average width, height) of the system font

HICON LoadIcon(HINSTANCE inst, LPCSTR name);
BOOL DestroyIcon(HICON icon);

namespace ktw {

struct FontMetrics {
    int height;
    int ascent;
    int aveCharWidth;
    int maxCharWidth;
    int internalLeading;
    int externalLeading;
};

class TextMetricsService {
public:
    virtual ~TextMetricsService() = default;
    virtual FontMetrics Metrics(const LOGFONT& font) = 0;
    virtual int TextWidth(const LOGFONT& font, const char* text, int count) = 0;
};

// nullptr restores the fixed metrics.
void SetTextMetricsService(TextMetricsService* service);
LOGFONT FontOf(HFONT font); // the system font for NULL or an unknown handle
bool IsFont(HGDIOBJ obj);
HFONT DcFont(HDC dc);
HWND DcWindow(HDC dc);
// Average character width and height of a font (a dialog's base units come from them).
SIZE FontBaseUnits(HFONT font);
std::size_t LiveDcCount();

} // namespace ktw
