// MD4 (RFC 1320) of a message of one block, as the password digests use it.
#pragma once
#include "msglib/mltypes.h"

// block: 64 bytes whose first n bytes hold the message; n must be below 56. Pads the block in
// place as RFC 1320 pads a message (0x80, zeros, the length in bits as a 64-bit little-endian
// number at byte 56), compresses it once from the standard initial state and writes the
// 16-byte digest (the four state words, little-endian) over the first 16 bytes.
// Returns 0, or -1 for n of 56 or more (the block is left alone).
int Md4Block(u8* block, u16 n);
