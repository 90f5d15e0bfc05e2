// The IP address controls' rules for text, reserved addresses and masks.
#include "controls/iprules.h"

#include <cstring>

IPTextParts ParseIPText(const char* text)
{
    IPTextParts parts;
    if (!text) {
        return parts;
    }
    const char* p = text;
    while (*p && parts.count < 4) {
        // The fourth part is the rest of the text, so anything after it makes it bad.
        const char* end = parts.count < 3 ? std::strchr(p, '.') : nullptr;
        if (!end) {
            end = p + std::strlen(p);
        }
        if (end == p) {
            break;
        }
        unsigned value = 0;
        const char* c = p;
        for (; c < end && *c >= '0' && *c <= '9' && value < 256; ++c) {
            value = value * 10 + static_cast<unsigned>(*c - '0');
        }
        if (c != end || value >= 256) {
            break;
        }
        parts.bytes[parts.count++] = static_cast<BYTE>(value);
        p = *end ? end + 1 : end;
    }
    return parts;
}

bool CanAddIPDot(const char* text)
{
    std::size_t n = text ? std::strlen(text) : 0;
    if (n == 0 || text[n - 1] == '.') {
        return false;
    }
    int dots = 0;
    for (std::size_t i = 0; i < n; ++i) {
        dots += text[i] == '.';
    }
    return dots < 3;
}

bool IsReservedIPAddress(const BYTE b[4])
{
    return b[0] >= 224 || b[0] == 0 || b[0] == 127 || (b[0] == 128 && b[1] == 0) || (b[0] == 191 && b[1] == 255)
        || (b[0] == 192 && b[1] == 0 && b[2] == 0) || (b[0] == 223 && b[1] == 255 && b[2] == 255);
}

namespace {

bool Contiguous(BYTE b)
{
    BYTE inverted = static_cast<BYTE>(~b);
    return (inverted & (inverted + 1)) == 0; // the clear bits are all at the bottom
}

} // namespace

bool IsBadIPMask(const BYTE b[4])
{
    if (b[0] != 255) {
        return true;
    }
    if (b[1] != 255) {
        return b[2] != 0 || !Contiguous(b[1]);
    }
    return !Contiguous(b[2]);
}
