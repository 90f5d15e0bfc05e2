// Small text helpers of the library, in one place (below every layer that uses them): copying a text cut to a field, decimal
// numbers read and written, case-blind comparisons, finding one of a few bytes, and wiping a
// secret.
#pragma once
#include <cstddef>
#include <cstring>

#include "msglib/mltypes.h"

// Letters a to z folded to capitals, every other byte as it is: the case-blind comparisons of
// keys, words and headers.
struct TextFoldTable {
    unsigned char c[256] = {};
    constexpr TextFoldTable()
    {
        for (int b = 0; b < 256; ++b) {
            c[b] = static_cast<unsigned char>((b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b);
        }
    }
};
inline constexpr TextFoldTable kTextFold;

inline bool TextIsBlank(u8 c) { return c == ' ' || c == '\t'; }
inline bool TextIsDigit(u8 c) { return c >= '0' && c <= '9'; }
inline char TextUpper(char c) { return static_cast<char>(kTextFold.c[static_cast<u8>(c)]); }

// Value of a digit or letter in bases up to 36; -1 for anything else.
inline int TextAlnumValue(u8 c)
{
    if (TextIsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return -1;
}

// Value of a hexadecimal digit; -1 for anything else.
inline int TextHexValue(u8 c)
{
    int v = TextAlnumValue(c);
    return v < 16 ? v : -1;
}

// True when text begins with prefix, letters compared without regard to case.
inline bool TextStartsNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (kTextFold.c[static_cast<u8>(*text)] != kTextFold.c[static_cast<u8>(*prefix)]) {
            return false;
        }
    }
    return true;
}

// True when the texts are equal, letters compared without regard to case.
inline bool TextEqualNoCase(const char* a, const char* b)
{
    return TextStartsNoCase(a, b) && a[std::strlen(b)] == 0;
}

// The first byte of [p, end) that equals one of Bytes; end when there is none.
template <char... Bytes>
inline const char* TextFindAny(const char* p, const char* end)
{
    while (p < end && !((*p == Bytes) || ...)) {
        ++p;
    }
    return p;
}

// Copies the n characters of in, cut to max, and a NUL.
inline void TextCopyCut(char* out, const char* in, std::size_t n, std::size_t max)
{
    if (n > max) {
        n = max;
    }
    std::memcpy(out, in, n);
    out[n] = 0;
}

// Copies a NUL-terminated text cut to max characters, and a NUL.
inline void TextCopyCut(char* out, const char* in, std::size_t max) { TextCopyCut(out, in, std::strlen(in), max); }

// The decimal number of the leading digits of text[0..n) (none gives 0), wrapping like the
// 32-bit accumulator it is.
inline u32 TextLeadingDecimal(const char* p, std::size_t n)
{
    u32 v = 0;
    for (std::size_t i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        v = v * 10u + static_cast<u32>(p[i] - '0');
    }
    return v;
}

// The decimal number of the leading digits of a NUL-terminated text.
inline u32 TextLeadingDecimal(const char* p)
{
    u32 v = 0;
    while (TextIsDigit(static_cast<u8>(*p))) {
        v = v * 10u + static_cast<u32>(*p++ - '0');
    }
    return v;
}

// A signed 16-bit decimal number (a sign and leading digits) of text[0..n), widened to 32 bits.
inline u32 TextLeadingSigned16(const char* p, std::size_t n)
{
    bool negative = false;
    if (n > 0 && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
        --n;
    }
    u32 v = TextLeadingDecimal(p, n);
    auto s = static_cast<i16>(static_cast<u16>(negative ? 0u - v : v));
    return static_cast<u32>(static_cast<i32>(s));
}

// The decimal text of v (a '-' first when it is negative) into out (at least 21 bytes);
// returns its length.
inline u32 TextFormatDecimal(long v, char* out)
{
    char digits[24];
    int n = 0;
    unsigned long m = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    char* o = out;
    if (v < 0) {
        *o++ = '-';
    }
    while (n) {
        *o++ = digits[--n];
    }
    *o = 0;
    return static_cast<u32>(o - out);
}

// Overwrites a secret (a password, its scrambled form) so that it does not stay in memory.
inline void TextWipe(void* p, std::size_t n)
{
    volatile u8* b = static_cast<volatile u8*>(p);
    while (n--) {
        *b++ = 0;
    }
}
