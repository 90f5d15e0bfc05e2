// Case folding of 8-bit Windows code page 1252 text, as the system's case-insensitive
// comparisons (profile keys, list-box finds) need it: ASCII letters and the accented
// Latin letters of the page fold to lower case; every other byte is left as it is. And the
// page's control characters, which text from outside (a router's name) shows as a mark.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ktw {

inline unsigned char FoldCase1252(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned char>(c + 0x20);
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<unsigned char>(c + 0x20);
    }
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

inline unsigned char UpperCase1252(unsigned char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 0x20);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

inline bool EqualNoCase1252(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    if (na != nb) {
        return false;
    }
    for (std::size_t i = 0; i < na; ++i) {
        if (FoldCase1252(static_cast<unsigned char>(a[i])) != FoldCase1252(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

inline bool EqualNoCase1252(const std::string& a, const std::string& b)
{
    return EqualNoCase1252(a.data(), a.size(), b.data(), b.size());
}

// A control character of the page: C0 (0x00-0x1F), DEL, and the five bytes the page leaves
// unassigned, which show as C1 controls.
inline bool IsControl1252(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// What stands in a shown text for a control character.
inline constexpr char kControlMark1252 = '?';

// Text from outside as it is shown in a row or a message: each control character becomes the
// mark, so that a tab, a line break or an escape in it cannot shape the row or the message
// (a name with a tab would fill the next columns). The text itself, as sent in requests, is
// not changed.
inline std::string ShownText1252(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (IsControl1252(static_cast<unsigned char>(c))) {
            c = kControlMark1252;
        }
    }
    return out;
}

} // namespace ktw
