/*
 * Converts between the bytes that hold addresses, dates, port types and counted strings and the
 * texts or numbers that windows show, and places dialog controls. The address formatters and
 * parsers are pairs: an all-zero address becomes empty text, and empty text becomes zeros again.
 * Parsers answer FALSE for bad text, while formatters write into a buffer the caller must make
 * large enough. The functions keep no state between calls, so they can be used in any order.
 */
#include "app/shared/helpers.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/ui/core/gdi.h"

namespace {

// Empty text passes, so callers that need a certain length must test it themselves.
bool IsHexText(const std::string& s)
{
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Reads 2-digit hex bytes from text of exactly 2 x count hex digits.
void ReadHexBytes(const std::string& s, std::uint8_t* out, int count)
{
    // std::stoul throws on text that isn't a number, so callers check with IsHexText and fix the
    // length first.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(std::stoul(s.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
}

// Writes two capital digits for each byte, so out needs 2 x count + 1 characters: 9 for an IPX
// network, 13 for a node. A null out is ignored.
void FormatHex(const std::uint8_t* bytes, int count, char* out)
{
    if (!out)
        return;
    *out = 0;
    if (IsMemoryFilled(bytes, 0, count))
        return;
    for (int i = 0; i < count; ++i)
        std::sprintf(out + 2 * i, "%02hX", static_cast<unsigned short>(bytes[i]));
}

// The dialog-client rectangle of a control.
RECT ControlRect(HWND dialog, int id)
{
    // A missing control gives an empty rectangle at 0,0.
    RECT r{};
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return r;
    GetWindowRect(c, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
    // parent's client area.
    ScreenToClient(dialog, &tl);
    ScreenToClient(dialog, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

} // namespace

void FormatIPAddress(const std::uint8_t* a, char* out)
{
    if (IsMemoryFilled(a, 0, 4))
        *out = 0;
    else
        std::sprintf(out, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
}

BOOL ParseIPAddress(const CString& text, std::uint8_t* address)
{
    const std::string& s = text.str();
    if (s.empty()) {
        ClearIPAddress(address);
        return TRUE;
    }
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t digits = 0;
        unsigned value = 0;
        // Up to four digits are read so that a fourth is noticed and refused below, while value
        // stays small however long the text is.
        while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at])) && digits < 4) {
            value = value * 10 + static_cast<unsigned>(s[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return FALSE;
        bool end = at == s.size();
        if (!end && s[at] != '.')
            return FALSE;
        address[part] = static_cast<std::uint8_t>(value); // parts before a fault stay stored
        // Too few parts: "10.1" stops here with 10 and 1 already stored.
        if (end && part < 3)
            return FALSE;
        if (!end)
            ++at; // the dot; one after the fourth part is accepted
    }
    // Anything left after the fourth part and its optional dot fails, as in "1.2.3.4.5".
    return at == s.size() ? TRUE : FALSE;
}

void ClearIPAddress(std::uint8_t* address) { std::memset(address, 0, 4); }
void ClearIPXNetwork(std::uint8_t* network) { std::memset(network, 0, 4); }
void ClearIPXNode(std::uint8_t* node) { std::memset(node, 0, 6); }

void FormatIPXNetwork(const std::uint8_t* network, char* out) { FormatHex(network, 4, out); }
void FormatIPXNode(const std::uint8_t* node, char* out) { FormatHex(node, 6, out); }

BOOL ParseIPXNetwork(const CString& text, std::uint8_t* network)
{
    const std::string& s = text.str();
    if (s.size() > 8 || !IsHexText(s))
        return FALSE;
    // Short text is filled with zeros on the left: "1A" becomes "0000001A", stored as 00 00 00 1A.
    // Empty text thus gives network zero without a case of its own.
    ReadHexBytes(std::string(8 - s.size(), '0') + s, network, 4);
    return TRUE;
}

BOOL ParseIPXNode(const CString& text, std::uint8_t* node)
{
    const std::string& s = text.str();
    if (s.empty()) {
        ClearIPXNode(node);
        return TRUE;
    }
    // Unlike a network, a node isn't padded; it must have all 12 digits.
    if (s.size() != 12 || !IsHexText(s))
        return FALSE;
    ReadHexBytes(s, node, 6);
    return TRUE;
}

// A count of zero or less answers TRUE, as there is no byte to differ.
BOOL IsMemoryFilled(const void* bytes, std::uint8_t value, int count)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (int i = 0; i < count; ++i)
        if (p[i] != value)
            return FALSE;
    return TRUE;
}

CString TruncateText(CString& text, int n, HDC dc, BOOL ellipsis)
{
    std::string s = text.str();
    if (dc) {
        // A horizontal dialog unit is a quarter of the base width, so n x 4 units are n base
        // widths: with a base of 8 pixels, n = 10 allows 80.
        int limit = n * LOWORD(GetDialogBaseUnits()); // n x 4 dialog units
        auto width = [&](const std::string& t) {
            SIZE sz{};
            GetTextExtentPoint(dc, t.c_str(), static_cast<int>(t.size()), &sz);
            return sz.cx;
        };
        if (width(s) > limit) {
            const std::string tail = ellipsis ? "..." : "";
            // The tail is measured with the text, so both fit together. If even the tail is too
            // wide, the text is used up and the tail alone remains.
            while (!s.empty() && width(s + tail) > limit)
                s.pop_back();
            s += tail;
        }
        // With a device context the caller's text is changed as well; the character branch below
        // only returns the result.
        text = CString(s);
        return text;
    }
    if (n < 0)
        n = 0;
    if (static_cast<int>(s.size()) <= n)
        return text;
    // The dots count towards n: "LaserWriter" with n = 8 gives "Laser...". Below 3 there is no
    // room for them and the text is simply cut.
    if (ellipsis && n >= 3)
        return CString(s.substr(0, static_cast<std::size_t>(n - 3)) + "...");
    return CString(s.substr(0, static_cast<std::size_t>(n)));
}

// Doubles each ampersand, since controls take a single one as the mark of a shortcut letter: "R&D"
// is set as "R&&D". Null sets empty text.
void SetWindowTextLiteral(HWND window, LPCSTR text)
{
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p) {
        s += *p;
        if (*p == '&')
            s += '&';
    }
    SetWindowText(window, s.c_str());
}

// Months count from 0, so February is 1; a month out of range has 0 days. Years count from 1900,
// and the plain rule of four holds for 70 to 136, since 100 (the year 2000) is a leap year.
int DaysInMonth(int month, int year)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11)
        return 0;
    return month == 1 && year % 4 == 0 ? 29 : kDays[month];
}

// Answers -1 for any field out of range. No time zone is applied. Example: 1 March 1972 is day 1,
// month 2, year 72, giving 730 + 31 + 29 = 790 days, or 68256000 seconds at midnight.
std::int32_t TimeToSeconds1970(int seconds, int minutes, int hours, int day, int month, int year)
{
    if (seconds < 0 || seconds > 59 || minutes < 0 || minutes > 59 || hours < 0 || hours > 23 || month < 0 ||
        month > 11 || year < 70 || year > 136 || day < 1 || day > DaysInMonth(month, year))
        return -1;
    std::int64_t days = 0;
    for (int y = 70; y < year; ++y)
        days += y % 4 == 0 ? 366 : 365;
    for (int m = 0; m < month; ++m)
        days += DaysInMonth(m, year);
    days += day - 1;
    std::int64_t total = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    // The year limit of 136 keeps the total below the 32-bit maximum, so the cast loses nothing.
    return static_cast<std::int32_t>(total);
}

// Changes only the top edge; left and size stay. The final FALSE means MoveWindow doesn't repaint,
// so a visible dialog needs redrawing by the caller.
void AlignControlTop(HWND dialog, int referenceId, int controlId)
{
    RECT ref = ControlRect(dialog, referenceId), c = ControlRect(dialog, controlId);
    MoveWindow(GetDlgItem(dialog, controlId), c.left, ref.top, c.right - c.left, c.bottom - c.top, FALSE);
}

void MoveControlTo(HWND dialog, int referenceId, int controlId)
{
    RECT ref = ControlRect(dialog, referenceId), c = ControlRect(dialog, controlId);
    MoveWindow(GetDlgItem(dialog, controlId), ref.left, ref.top, c.right - c.left, c.bottom - c.top, FALSE);
}

// Serial ports follow the fixed entries: with etherTalk and two serial ports, indexes 0 to 4 give
// 2, 5, 8, 9 and 1. Without etherTalk they start at index 1. An index outside the list gives 1.
int PortIndexToType(int index, BOOL etherTalk, int serialPorts)
{
    if (index == 0)
        return 2;
    if (index == 1 && etherTalk)
        return 5;
    int first = etherTalk ? 2 : 1;
    if (index >= first && index - first < serialPorts)
        return 8 + (index - first);
    return 1;
}

// Reverses PortIndexToType for the listed types: 8 gives index 2 with etherTalk and 1 without. The
// number of serial ports isn't checked here.
int PortTypeToIndex(int type, BOOL etherTalk)
{
    if (type == 2)
        return 0;
    if (type == 5)
        return etherTalk ? 1 : 0;
    if (type >= 8 && type <= 15)
        return etherTalk ? type - 6 : type - 7;
    return -1;
}

CString GetPortTypeName(int type)
{
    CString s;
    switch (type) {
    case 1: case 3: case 4: case 6: case 7:
        s.LoadString(5196);
        break;
    case 2:
        s.LoadString(5181);
        break;
    case 5:
        s.LoadString(5265);
        break;
    default:
        // Serial types 8 to 15 are named with port numbers 1 to 8; other unlisted types leave the
        // name empty.
        if (type >= 8 && type <= 15)
            s.Format(5006, type - 7);
    }
    return s;
}

// Stores a length byte followed by the characters, without a terminator: "Lab" becomes 3, L, a, b.
// Longer text is cut silently, and a negative maximum leaves only the limit of 255 that one length
// byte can hold.
BOOL StringToCounted(const CString& text, std::uint8_t* counted, int maximum)
{
    int n = text.GetLength();
    if (maximum >= 0 && n > maximum)
        n = maximum;
    if (n > 255)
        n = 255;
    // Compared before the old bytes are overwritten; the length is tested first, and bytes beyond
    // it don't count.
    bool changed = counted[0] != n || std::memcmp(counted + 1, static_cast<LPCSTR>(text), static_cast<std::size_t>(n)) != 0;
    counted[0] = static_cast<std::uint8_t>(n);
    std::memcpy(counted + 1, static_cast<LPCSTR>(text), static_cast<std::size_t>(n));
    return changed ? TRUE : FALSE;
}

// The length comes from the first byte, so no terminator is needed. The answer tells whether text
// differed from the stored string.
BOOL CountedToString(const std::uint8_t* counted, CString& text)
{
    CString now(reinterpret_cast<const char*>(counted + 1), counted[0]);
    bool changed = now.str() != text.str();
    text = now;
    return changed ? TRUE : FALSE;
}

void CopyBytes(void* destination, const void* source, int count)
{
    // A negative count would turn into a huge size_t, so it copies nothing. memmove lets the two
    // ranges overlap.
    if (count > 0)
        std::memmove(destination, source, static_cast<std::size_t>(count));
}

void ZeroBytes(void* destination, int count)
{
    if (count > 0)
        std::memset(destination, 0, static_cast<std::size_t>(count));
}
