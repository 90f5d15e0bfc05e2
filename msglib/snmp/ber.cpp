#include "msglib/snmp/ber.h"

#include <cstring>

namespace {

bool IsIntegerFamily(u8 tag) { return tag == 0x02 || tag == 0x41 || tag == 0x42 || tag == 0x43; }

// Bytes of the shortest two's-complement form of v.
u16 IntegerSize(u32 v)
{
    u16 n = 4;
    while (n > 1) {
        u32 top = (v >> ((n - 1) * 8)) & 0xFFu;
        u32 next = (v >> ((n - 2) * 8)) & 0x80u;
        if ((top == 0x00 && next == 0) || (top == 0xFF && next != 0)) {
            --n;
        } else {
            break;
        }
    }
    return n;
}

// Encoded bytes of one sub-identifier value (at most 0xFFFF) in base 128.
inline u16 Base128Size(u32 v) { return static_cast<u16>(1 + (v >= 0x80) + (v >= 0x4000)); }

inline u8* PutBase128(u8* p, u32 v)
{
    if (v >= 0x4000) {
        *p++ = static_cast<u8>(0x80 | (v >> 14));
    }
    if (v >= 0x80) {
        *p++ = static_cast<u8>(0x80 | ((v >> 7) & 0x7F));
    }
    *p++ = static_cast<u8>(v & 0x7F);
    return p;
}

} // namespace

u8* BerEncodeLength(u8* out, u16* room, u16 length)
{
    u16 need = BerLengthSize(length);
    if (!out || !room || *room < need) {
        return nullptr;
    }
    if (need == 1) {
        out[0] = static_cast<u8>(length);
    } else if (need == 2) {
        out[0] = 0x81;
        out[1] = static_cast<u8>(length);
    } else {
        out[0] = 0x82;
        out[1] = static_cast<u8>(length >> 8);
        out[2] = static_cast<u8>(length);
    }
    *room = static_cast<u16>(*room - need);
    return out + need;
}

const u8* BerDecodeLength(const u8* in, u16* available, u16* length)
{
    if (!in || !available || *available < 1) {
        return nullptr;
    }
    u8 first = in[0];
    if (first < 0x80) {
        *length = first;
        *available = static_cast<u16>(*available - 1);
        return in + 1;
    }
    if (first == 0x81) {
        if (*available < 2) {
            return nullptr;
        }
        *length = in[1];
        *available = static_cast<u16>(*available - 2);
        return in + 2;
    }
    if (first == 0x82) {
        if (*available < 3) {
            return nullptr;
        }
        *length = static_cast<u16>((in[1] << 8) | in[2]);
        *available = static_cast<u16>(*available - 3);
        return in + 3;
    }
    return nullptr; // indefinite form, or more than two length bytes
}

u8* BerEncodeHeader(u8* out, u16* room, u8 tag, u16 length)
{
    if (!out || !room || *room < 1 || (tag & 0x1F) == 0x1F) {
        return nullptr;
    }
    u16 left = static_cast<u16>(*room - 1);
    u8* p = BerEncodeLength(out + 1, &left, length);
    if (!p) {
        return nullptr;
    }
    out[0] = tag;
    *room = left;
    return p;
}

const u8* BerDecodeHeader(const u8* in, u16* available, u8* tag)
{
    if (!in || !available || *available < 1 || (in[0] & 0x1F) == 0x1F) {
        return nullptr;
    }
    u16 left = static_cast<u16>(*available - 1);
    u16 length = 0;
    const u8* p = BerDecodeLength(in + 1, &left, &length);
    if (!p || length > left) {
        return nullptr;
    }
    if (tag) {
        *tag = in[0];
    }
    *available = length;
    return p;
}

u8* BerEncodeInteger(u8* out, u16* room, u8 tag, const void* value, u16 size)
{
    if (!value || size != 4 || !IsIntegerFamily(tag) || !room) {
        return nullptr;
    }
    u32 v;
    std::memcpy(&v, value, 4);
    u16 n = IntegerSize(v);
    if (*room < 2 + n) {
        return nullptr;
    }
    u8* p = BerEncodeHeader(out, room, tag, n);
    for (u16 i = 0; i < n; ++i) {
        p[i] = static_cast<u8>(v >> ((n - 1 - i) * 8));
    }
    *room = static_cast<u16>(*room - n);
    return p + n;
}

const u8* BerDecodeInteger(const u8* in, u16* available, u8* tag, u32* value)
{
    if (!available || !value) {
        return nullptr;
    }
    u16 content = *available;
    u8 t = 0;
    const u8* p = BerDecodeHeader(in, &content, &t);
    if (!p || content == 0) {
        return nullptr;
    }
    u32 v = 0;
    if (content == 5 && t != 0x02 && IsIntegerFamily(t) && p[0] == 0x00) {
        // The standard unsigned form of Counter, Gauge and TimeTicks of 2^31 and more.
        v = (u32(p[1]) << 24) | (u32(p[2]) << 16) | (u32(p[3]) << 8) | p[4];
    } else if (content > 4) {
        return nullptr;
    } else {
        v = (p[0] & 0x80) ? 0xFFFFFFFFu : 0u; // sign extension from the first byte
        for (u16 i = 0; i < content; ++i) {
            v = (v << 8) | p[i];
        }
    }
    *value = v;
    if (tag) {
        *tag = t;
    }
    *available = static_cast<u16>(*available - (p - in) - content);
    return p + content;
}

u8* BerEncodeOctets(u8* out, u16* room, u8 tag, const void* bytes, u16 count)
{
    if (!room || (count && !bytes)) {
        return nullptr;
    }
    u16 left = *room;
    u8* p = BerEncodeHeader(out, &left, tag, count);
    if (!p || left < count) {
        return nullptr;
    }
    if (count) {
        std::memcpy(p, bytes, count);
    }
    *room = static_cast<u16>(left - count);
    return p + count;
}

const u8* BerDecodeOctets(const u8* in, u16* available, u8* tag, void* bytes, u16 capacity, u16* copied)
{
    if (!available) {
        return nullptr;
    }
    u16 content = *available;
    u8 t = 0;
    const u8* p = BerDecodeHeader(in, &content, &t);
    if (!p || content > capacity || (content && !bytes)) {
        return nullptr;
    }
    if (content) {
        std::memcpy(bytes, p, content);
    }
    if (tag) {
        *tag = t;
    }
    if (copied) {
        *copied = content;
    }
    *available = static_cast<u16>(*available - (p - in) - content);
    return p + content;
}

u8* BerEncodeOid(u8* out, u16* room, const u16* oid, u16 count)
{
    if (!room || !oid || count < 2 || count > BER_MAX_OID) {
        return nullptr;
    }
    u32 x = oid[0];
    u32 y = oid[1];
    if (x > 2 || (x < 2 && y >= 40) || 40 * x + y > 0xFFFF) {
        return nullptr; // a pair that would read back as another identifier
    }
    u32 first = 40 * x + y;
    u32 size = Base128Size(first);
    for (u16 i = 2; i < count; ++i) {
        size += Base128Size(oid[i]);
    }
    if (size > BER_MAX_OID_BYTES) {
        return nullptr;
    }
    u16 left = *room;
    u8* p = BerEncodeHeader(out, &left, 0x06, static_cast<u16>(size));
    if (!p || left < size) {
        return nullptr;
    }
    p = PutBase128(p, first);
    for (u16 i = 2; i < count; ++i) {
        p = PutBase128(p, oid[i]);
    }
    *room = static_cast<u16>(left - size);
    return p;
}

const u8* BerDecodeOid(const u8* in, u16* available, u16* oid, u16 capacity, u16* count)
{
    if (!available || !oid || !count) {
        return nullptr;
    }
    u16 content = *available;
    u8 t = 0;
    const u8* p = BerDecodeHeader(in, &content, &t);
    if (!p || t != 0x06 || content == 0 || capacity < 2) {
        return nullptr;
    }
    u16 n = 0;
    u32 v = 0;
    bool first = true;
    for (u16 i = 0; i < content; ++i) {
        v = (v << 7) | (p[i] & 0x7Fu);
        if (v > 0xFFFF) {
            return nullptr;
        }
        if (p[i] & 0x80) {
            continue;
        }
        if (first) {
            oid[0] = static_cast<u16>(v < 40 ? 0 : v < 80 ? 1 : 2);
            oid[1] = static_cast<u16>(v - 40u * oid[0]);
            n = 2;
            first = false;
        } else {
            if (n >= capacity) {
                return nullptr;
            }
            oid[n++] = static_cast<u16>(v);
        }
        v = 0;
    }
    if (p[content - 1] & 0x80) {
        return nullptr; // the last sub-identifier does not end within the element
    }
    *count = n;
    *available = static_cast<u16>(*available - (p - in) - content);
    return p + content;
}

u8* BerEncodeNull(u8* out, u16* room)
{
    if (!out || !room || *room < 2) {
        return nullptr;
    }
    out[0] = 0x05;
    out[1] = 0x00;
    *room = static_cast<u16>(*room - 2);
    return out + 2;
}

const u8* BerDecodeNull(const u8* in, u16* available)
{
    if (!available) {
        return nullptr;
    }
    u16 content = *available;
    u8 t = 0;
    const u8* p = BerDecodeHeader(in, &content, &t);
    if (!p || t != 0x05 || content != 0) {
        return nullptr;
    }
    *available = static_cast<u16>(*available - (p - in));
    return p;
}

void BerShiftBytes(u8* start, u16 count, int distance)
{
    if (start && count && distance) {
        std::memmove(start + distance, start, count);
    }
}
