// The text codec's value forms: flags, numbers, addresses, ranges and hexadecimal bytes.
#include "msglib/text/textcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msglib/core/mlmem.h"
#include "msglib/core/texthelpers.h"

// ---------------------------------------------------------------------------------------
// Value forms

u16 CfgParseBool(const char* v)
{
    // Only the first character counts, so "yes", "True" and "1" give 1, while null and an empty
    // text give 0.
    char c = v ? v[0] : 0;
    return (c == '1' || c == 'y' || c == 'Y' || c == 't' || c == 'T') ? 1 : 0;
}

// Hexadecimal digits are read to their end and the low 16 bits kept: 0x12345 gives 0x2345. Decimal
// values are cut the same way, so 65537 gives 1.
u16 CfgParseNumber16(const char* v)
{
    if (!v) {
        return 0;
    }
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        u32 r = 0;
        for (const char* p = v + 2; TextHexValue(static_cast<u8>(*p)) >= 0; ++p) {
            r = r * 16u + static_cast<u32>(TextHexValue(static_cast<u8>(*p)));
        }
        return static_cast<u16>(r);
    }
    return static_cast<u16>(TextLeadingDecimal(v));
}

u32 CfgParseNumber32(const char* v)
{
    if (!v) {
        return 0;
    }
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        u32 r = 0;
        const char* p = v + 2;
        // Stops after eight digits, so a longer number keeps its leading ones: 0x123456789 gives
        // 0x12345678. CfgParseNumber16 keeps the trailing ones instead.
        for (int k = 0; k < 8 && TextHexValue(static_cast<u8>(*p)) >= 0; ++k, ++p) {
            r = r * 16u + static_cast<u32>(TextHexValue(static_cast<u8>(*p)));
        }
        return r;
    }
    return TextLeadingDecimal(v);
}

// Writes ten characters and a terminator, so out needs 11 bytes. The first digit comes from bits
// 28 to 31, and leading zeros are kept.
void CfgFormatHex32(u32 value, char* out)
{
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < 8; ++i) {
        out[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    }
    out[10] = '\0';
}

void CfgParseIpAddress(const char* value, u8* address)
{
    std::size_t len = value ? std::strlen(value) : 0;
    if (len > 15) {
        return;
    }
    if (len == 0) {
        std::memset(address, 0, 4);
        return;
    }
    const char* p = value;
    int byte = 0;
    // Parts are stored as they are read, so a value with fewer than four sets just the leading
    // bytes and the rest keep what the caller had there.
    while (*p && byte < 4) {
        if (*p == '.') {
            ++p;
            continue;
        }
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        long v = 0;
        while (TextIsDigit(static_cast<u8>(*p))) {
            v = v * 10 + (*p++ - '0');
        }
        // Whatever follows the digits of a part is skipped up to the next dot: 12ab counts as 12,
        // and a part without digits as 0.
        while (*p && *p != '.') {
            ++p;
        }
        if (negative && v != 0) {
            v = -v;
        }
        // One part out of range clears all four bytes, including those already stored.
        if (v < 0 || v > 255) {
            std::memset(address, 0, 4);
            return;
        }
        address[byte++] = static_cast<u8>(v);
    }
}

void CfgFormatIpAddress(const u8* a, char* out)
{
    // The zero address is written as an empty text, which CfgParseIpAddress turns back into four
    // zero bytes.
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) {
        out[0] = 0;
        return;
    }
    char* o = out;
    for (int k = 0; k < 4; ++k) {
        unsigned v = a[k];
        if (k) {
            *o++ = '.';
        }
        if (v >= 100) {
            *o++ = static_cast<char>('0' + v / 100);
        }
        // Tests the whole value and not the digit, so 105 keeps its middle 0.
        if (v >= 10) {
            *o++ = static_cast<char>('0' + v / 10 % 10);
        }
        *o++ = static_cast<char>('0' + v % 10);
    }
    *o = 0;
}

namespace {
bool IsIpxSeparator(char c) { return c == ':' || c == '.' || c == '-'; }

} // namespace

// The block holds four bytes of network, six of node and two of socket, the numbers with the high
// byte first. It is cleared at the start, so parts that are absent or unreadable stay zero.
void CfgParseIpxAddress(const char* value, u8* block)
{
    std::memset(block, 0, 12);
    if (!value) {
        return;
    }
    char* end = nullptr;
    // Base 0 lets the prefix decide: 0x10 is 16, 010 is 8 and 10 is ten.
    unsigned long network = std::strtoul(value, &end, 0);
    if (end == value) {
        return;
    }
    MLPutBE32(block, static_cast<u32>(network));
    const char* p = end;
    if (!IsIpxSeparator(*p)) {
        return;
    }
    ++p;
    // The node is gathered here and copied only when all six bytes are read. If it breaks off, the
    // block keeps its network number with a zero node and socket.
    u8 node[6];
    for (int k = 0; k < 6; ++k) {
        while (TextIsBlank(static_cast<u8>(*p))) {
            ++p;
        }
        int d1 = TextAlnumValue(static_cast<u8>(*p));
        if (d1 < 0) {
            return;
        }
        ++p;
        int v = d1;
        int d2 = TextAlnumValue(static_cast<u8>(*p));
        // A digit with no second one behind it is a whole byte, so 1:2 gives the bytes 1 and 2,
        // while 12 gives 0x12. Separators between bytes are optional.
        if (d2 >= 0) {
            v = d1 * 16 + d2;
            ++p;
        }
        node[k] = static_cast<u8>(v);
        if (k < 5 && IsIpxSeparator(*p)) {
            ++p;
        }
    }
    std::memcpy(block + 4, node, 6);
    if (IsIpxSeparator(*p)) {
        ++p;
        unsigned long socket = std::strtoul(p, nullptr, 0);
        MLPutBE16(block + 10, static_cast<u16>(socket));
    }
}

void CfgFormatIpxAddress(const u8* b, char* out)
{
    // The text takes 30 characters and a terminator; out must offer the 36 bytes promised to
    // snprintf.
    std::snprintf(out, 36, "0x%08x:%02x%02x%02x%02x%02x%02x:0x%04x", static_cast<unsigned>(MLGetBE32(b)), b[4], b[5],
                  b[6], b[7], b[8], b[9], static_cast<unsigned>(MLGetBE16(b + 10)));
}

// Without a dash the whole text is the low end, so both 10-20 and 10 give 10.
u32 CfgParseRangeLow(const char* value)
{
    char piece[33];
    u32 n = 0;
    while (value && value[n] && value[n] != '-' && n < 32) {
        piece[n] = value[n];
        ++n;
    }
    piece[n] = 0;
    return TextLeadingDecimal(piece);
}

// A value without a dash gives 0, not the low end again.
u32 CfgParseRangeHigh(const char* value)
{
    const char* dash = value ? std::strchr(value, '-') : nullptr;
    if (!dash) {
        return 0;
    }
    char piece[33];
    TextCopyCut(piece, dash + 1, 32);
    return TextLeadingDecimal(piece);
}

u16 CfgParseHexBytes(const char* value, u8* bytes, u16 n)
{
    if (!value) {
        return 0;
    }
    const char* p = value;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    }
    u16 count = 0;
    int high = -1;
    for (; *p && count < n; ++p) {
        int d = TextHexValue(static_cast<u8>(*p));
        // Characters that are not hexadecimal are passed over, even between the two digits of a
        // byte: 1-2 34 gives 0x12 and 0x34.
        if (d < 0) {
            continue;
        }
        if (high < 0) {
            // Holds the first digit until its partner comes; a single digit left at the end is not
            // stored or counted.
            high = d;
        } else {
            bytes[count++] = static_cast<u8>(high * 16 + d);
            high = -1;
        }
    }
    return count;
}
