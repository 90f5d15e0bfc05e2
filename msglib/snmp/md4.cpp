/*
 * Computes the MD4 digest of a message short enough to fit one 64-byte block, working inside the
 * caller's buffer. Md4Block pads the message in place, loads it as sixteen little-endian words,
 * runs the three rounds on F, G and H, and writes the digest over the first 16 bytes.
 */
#include "msglib/md4.h"

#include <cstring>

namespace {

inline u32 Rotl(u32 x, int s) { return (x << s) | (x >> (32 - s)); }
inline u32 F(u32 x, u32 y, u32 z) { return (x & y) | (~x & z); }
inline u32 G(u32 x, u32 y, u32 z) { return (x & y) | (x & z) | (y & z); }
inline u32 H(u32 x, u32 y, u32 z) { return x ^ y ^ z; }

} // namespace

int Md4Block(u8* block, u16 n)
{
    // The 0x80 byte and the 8-byte bit count must fit behind the message, so 55 bytes is the
    // longest accepted; the buffer itself must hold 64.
    if (!block || n >= 56) {
        return -1;
    }
    block[n] = 0x80;
    std::memset(block + n + 1, 0, 55 - n);
    u32 bits = static_cast<u32>(n) * 8;
    for (int i = 0; i < 8; ++i) {
        block[56 + i] = static_cast<u8>(i < 4 ? bits >> (8 * i) : 0);
    }
    u32 x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = u32(block[4 * i]) | (u32(block[4 * i + 1]) << 8) | (u32(block[4 * i + 2]) << 16) |
               (u32(block[4 * i + 3]) << 24);
    }
    u32 a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;

    static constexpr int r1[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        u32 t = a + F(b, c, d) + x[i];
        a = d;
        d = c;
        c = b;
        b = Rotl(t, r1[i % 4]);
    }
    static constexpr int r2[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        // Round two takes the words column by column: i = 0 to 3 gives 0, 4, 8, 12, then i = 4
        // gives 1.
        int k = (i % 4) * 4 + i / 4;
        u32 t = a + G(b, c, d) + x[k] + 0x5a827999u;
        a = d;
        d = c;
        c = b;
        b = Rotl(t, r2[i % 4]);
    }
    static constexpr int r3[4] = {3, 9, 11, 15};
    static constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        u32 t = a + H(b, c, d) + x[order3[i]] + 0x6ed9eba1u;
        a = d;
        d = c;
        c = b;
        b = Rotl(t, r3[i % 4]);
    }
    u32 state[4] = {0x67452301u + a, 0xefcdab89u + b, 0x98badcfeu + c, 0x10325476u + d};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            block[4 * i + k] = static_cast<u8>(state[i] >> (8 * k));
        }
    }
    return 0;
}
