/*
 * Allocates the library's memory and offers small byte helpers. Every block comes from RawAlloc or
 * RawAllocUncleared, which put a size header in front and return the address behind it, and must
 * go back through RawFree, which steps back to the header. Passing such a block to plain free, or
 * a foreign one to MLFree, would therefore corrupt the heap.
 */
#include "msglib/core/mlmem.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size in front so that resizing can zero the bytes it adds.
struct alignas(std::max_align_t) BlockHeader {
    // The maximum alignment keeps the bytes after the header fit for any ordinary type.
    std::size_t size;
};

unsigned g_failIn = 0;
long g_live = 0;

bool FailThisOne()
{
    if (g_failIn == 0) {
        return false;
    }
    // Set to 2, the next allocation succeeds, the one after fails, and the count then rests at 0,
    // which is off.
    if (--g_failIn == 0) {
        return true;
    }
    return false;
}

void* RawAlloc(std::size_t size)
{
    // A request for 0 bytes returns before FailThisOne runs, so it does not use up the countdown.
    if (size == 0 || FailThisOne()) {
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!h) {
        return nullptr;
    }
    h->size = size;
    ++g_live;
    return h + 1;
}

void* RawAllocUncleared(std::size_t size)
{
    if (size == 0 || FailThisOne()) {
        return nullptr;
    }
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!h) {
        return nullptr;
    }
    h->size = size;
    ++g_live;
    return h + 1;
}

void RawFree(void* block)
{
    if (!block) {
        return;
    }
    --g_live;
    std::free(static_cast<BlockHeader*>(block) - 1);
}

} // namespace

void MLTestFailAllocation(unsigned n) { g_failIn = n; }
long MLLiveBlocks() { return g_live; }

int MLCompare(const void* a, const void* b, u16 count)
{
    return count == 0 || std::memcmp(a, b, count) == 0 ? 0 : 1;
}

int MLCopy(const void* source, void* destination, u16 count)
{
    if (count) {
        std::memcpy(destination, source, count);
    }
    return 0;
}

void* MLAllocFixed(u16 size) { return RawAlloc(size); }

void* MLAllocZero(u16, u16 size) { return RawAlloc(size); }

int MLFree(void* block)
{
    RawFree(block);
    return 0;
}

u32 MLRealloc(void** block, u16 newSize)
{
    if (!block || !*block || newSize == 0) {
        return ML_ERR_INVALID_DATA;
    }
    // The block always moves, even when it shrinks. On failure the old block and the caller's
    // pointer stay as they were.
    void* fresh = RawAlloc(newSize);
    if (!fresh) {
        return ML_ERR_NO_MEMORY;
    }
    std::size_t old = (static_cast<BlockHeader*>(*block) - 1)->size;
    std::memcpy(fresh, *block, old < newSize ? old : newSize);
    RawFree(*block);
    *block = fresh;
    return 0;
}

int MLChecksumOk(const void* block, u16 count)
{
    const u8* b = static_cast<const u8*>(block);
    u16 sum = 0;
    for (u16 i = 0; i < count; ++i) {
        // The sum wraps at 65536: 257 bytes of 255 and one of 1 add up to 0 and pass, as does an
        // empty block.
        sum = static_cast<u16>(sum + b[i]);
    }
    return sum == 0 ? 1 : 0;
}

u16 MLSwap16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }

u32 MLSwap32(u32 v)
{
    // 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void* MLAllocHuge(u32 size) { return RawAlloc(size); }

void* MLAllocHugeUncleared(u32 size) { return RawAllocUncleared(size); }

void MLFreeHuge(void* block) { RawFree(block); }

void* MLFillHuge(void* block, u16, u32 count)
{
    u8* p = static_cast<u8*>(block);
    while (count > 0) {
        // 70000 bytes are cleared in pieces of 32767, 32767 and 4466.
        u32 piece = count < 0x7FFF ? count : 0x7FFF;
        std::memset(p, 0, piece);
        p += piece;
        count -= piece;
    }
    return block;
}

u32 MLReadHuge(void* block, u32 count, std::FILE* file)
{
    u8* p = static_cast<u8*>(block);
    u32 total = 0;
    while (count > 0) {
        u32 piece = count < 0x7FFF ? count : 0x7FFF;
        total += static_cast<u32>(std::fread(p, 1, piece, file));
        p += piece;
        count -= piece;
    }
    return total;
}

void MLReverseString(char* s)
{
    std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < n / 2; ++i) {
        char c = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = c;
    }
}

void MLDigitComplement(u8* s)
{
    u8 n = s[0];
    if (n == 0) {
        return;
    }
    // The count is read before it is overwritten: 3, 1, 2, 4 becomes 6, 4, 3, 1.
    s[0] = static_cast<u8>(9 - n);
    for (u8 i = 1; i <= n; ++i) {
        s[i] = static_cast<u8>(5 - s[i]);
    }
}
