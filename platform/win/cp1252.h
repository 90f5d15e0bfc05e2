// Case folding of 8-bit Windows code page 1252 text, as the system's case-insensitive
// comparisons (profile keys, list-box finds) need it: ASCII letters and the accented
// Latin letters of the page fold to lower case; every other byte is left as it is.
#pragma once
#include <cstddef>
#include <string>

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

} // namespace ktw
