// BER elements (X.690) of the SNMP version 1 codec: the building blocks of snmp.cpp.
//
// Every encoder takes a pointer to the number of bytes still free in its output and lowers it
// by what it writes; it never writes more than that. Every decoder takes a pointer to the
// number of bytes still available in its input, refuses an element that claims more than are
// available, and lowers the count by what it consumes. Each returns the position after what
// it wrote or read, or null on failure (nothing usable was produced then).
//
// Limits of the codec: single-byte tags (the high-tag-number form is refused); lengths in the
// forms n (below 128), 81 n (128-255) and 82 hi lo (256-65535) only; INTEGER-family values
// of 32 bits; object identifiers of 16-bit sub-identifiers.
#pragma once
#include "msglib/mltypes.h"
#include "msglib/snmp.h" // the identifier limits BER_MAX_OID and BER_MAX_OID_BYTES

// Bytes that BerEncodeLength writes for a length: 1, 2 or 3.
inline u16 BerLengthSize(u16 length) { return length < 128 ? 1 : length < 256 ? 2 : 3; }

u8* BerEncodeLength(u8* out, u16* room, u16 length);
const u8* BerDecodeLength(const u8* in, u16* available, u16* length);

// A tag and a length. The decoder stores the tag and replaces *available with the element's
// content length, so that the content is decoded within it; it refuses a content length
// beyond what remained after the header.
u8* BerEncodeHeader(u8* out, u16* room, u8 tag, u16 length);
const u8* BerDecodeHeader(const u8* in, u16* available, u8* tag);

// An INTEGER-family element (INTEGER, Counter, Gauge, TimeTicks) from or into a 32-bit value.
// The encoder takes the value's size, which must be 4, and writes the shortest two's-
// complement form (1 to 4 bytes), so 0x80000000 and above go out as negative numbers.
// The decoder sign-extends from the first content byte and refuses an empty content and more
// than 4 bytes, except that Counter, Gauge and TimeTicks also come in the standard unsigned
// five-byte form 00 xx xx xx xx. It stores the element's tag in *tag when tag is not null.
u8* BerEncodeInteger(u8* out, u16* room, u8 tag, const void* value, u16 size);
const u8* BerDecodeInteger(const u8* in, u16* available, u8* tag, u32* value);

// An OCTET STRING-family element (OCTET STRING, IpAddress, Opaque): the bytes as they are.
// The decoder refuses content longer than capacity and stores the length copied in *copied.
u8* BerEncodeOctets(u8* out, u16* room, u8 tag, const void* bytes, u16 count);
const u8* BerDecodeOctets(const u8* in, u16* available, u8* tag, void* bytes, u16 capacity, u16* copied);

// An OBJECT IDENTIFIER (tag 06). The encoder takes 2 to 64 sub-identifiers whose first two
// are a valid pair (0 or 1 and below 40, or 2), writes 40 x + y and then every value in
// base 128, and refuses more than 80 content bytes. The decoder splits the first value as
// X.690 does (below 40: 0.v, below 80: 1.(v-40), else 2.(v-80)), refuses a value above
// 0xFFFF, a last sub-identifier that does not end within the element, an empty content and
// more sub-identifiers than capacity, and stores the number decoded in *count.
u8* BerEncodeOid(u8* out, u16* room, const u16* oid, u16 count);
const u8* BerDecodeOid(const u8* in, u16* available, u16* oid, u16 capacity, u16* count);

// A NULL (05 00); the decoder refuses any other length.
u8* BerEncodeNull(u8* out, u16* room);
const u8* BerDecodeNull(const u8* in, u16* available);

// Moves count encoded bytes at start by distance bytes (positive: up) in place; overlapping
// moves copy in the safe direction.
void BerShiftBytes(u8* start, u16 count, int distance);
