// Memory and byte-order helpers of the Message Library. Every block the library owns comes
// from here, so tests can make any allocation fail.
#pragma once
#include <cstdio>

#include "msglib/mltypes.h"

int MLCompare(const void* a, const void* b, u16 count);      // 0 equal, 1 at the first difference
int MLCopy(const void* source, void* destination, u16 count); // source first; returns 0
void* MLAllocFixed(u16 size);                                  // zero-filled; size 0 or no memory: null
void* MLAllocZero(u16 ignored, u16 size);
int MLFree(void* block);                                       // null: 0
u32 MLRealloc(void** block, u16 newSize);                      // 0, 0x8035 or 0x8002
int MLChecksumOk(const void* block, u16 count);                // 1 when the 16-bit byte sum is 0
u16 MLSwap16(u16 v);
u32 MLSwap32(u32 v);
void* MLAllocHuge(u32 size);
void* MLAllocHugeUncleared(u32 size); // as MLAllocHuge, the bytes left as they are (written before read)
void MLFreeHuge(void* block);
void* MLFillHuge(void* block, u16 ignored, u32 count);
u32 MLReadHuge(void* block, u32 count, std::FILE* file);
void MLReverseString(char* s);
void MLDigitComplement(u8* s);

// Big-endian loads and stores for device data kept in network order.
inline u16 MLGetBE16(const void* p)
{
    const u8* b = static_cast<const u8*>(p);
    return static_cast<u16>((b[0] << 8) | b[1]);
}
inline u32 MLGetBE32(const void* p)
{
    const u8* b = static_cast<const u8*>(p);
    return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
}
inline void MLPutBE16(void* p, u16 v)
{
    u8* b = static_cast<u8*>(p);
    b[0] = static_cast<u8>(v >> 8);
    b[1] = static_cast<u8>(v);
}
inline void MLPutBE32(void* p, u32 v)
{
    u8* b = static_cast<u8*>(p);
    b[0] = static_cast<u8>(v >> 24);
    b[1] = static_cast<u8>(v >> 16);
    b[2] = static_cast<u8>(v >> 8);
    b[3] = static_cast<u8>(v);
}

// Test hooks: the allocation that is n-th from now (1 = the next one) fails; 0 turns it off.
// MLLiveBlocks counts blocks allocated and not yet freed.
void MLTestFailAllocation(unsigned n);
long MLLiveBlocks();
