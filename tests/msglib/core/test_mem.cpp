// Memory and byte-order helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "msglib/core/mlmem.h"

// Exercises the memory and byte-order helpers on small buffers with known contents. MLChecksumOk
// serves as a zero test: it is shown to give 1 for a zeroed block and 0 once a byte is set, and
// the allocation test then leans on it to prove zero filling. That test also reads the live block
// count at its start and expects it back after its frees.
TEST(Memory, CopyAndCompare)
{
    const u8 src[6] = {1, 2, 3, 4, 5, 6};
    u8 dst[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(MLCopy(src, dst, 5), 0);
    EXPECT_EQ(std::memcmp(src, dst, 5), 0);
    EXPECT_EQ(dst[5], 9); // odd count: last byte copied, nothing beyond
    EXPECT_EQ(MLCopy(src, dst + 5, 0), 0);
    EXPECT_EQ(dst[5], 9);
    EXPECT_EQ(MLCompare(src, dst, 5), 0);
    // The sixth bytes are 6 and 9; the result is 1 where memcmp would be negative, so it reports a
    // difference and no order.
    EXPECT_EQ(MLCompare(src, dst, 6), 1);
    EXPECT_EQ(MLCompare(src, "x", 0), 0);
}

TEST(Memory, ChecksumMeansEmptyBlock)
{
    u8 block[28] = {};
    EXPECT_EQ(MLChecksumOk(block, sizeof block), 1);
    block[17] = 1;
    EXPECT_EQ(MLChecksumOk(block, sizeof block), 0);
}

TEST(Memory, AllocationsAreZeroFilledAndCounted)
{
    long live = MLLiveBlocks();
    EXPECT_EQ(MLAllocFixed(0), nullptr);
    EXPECT_EQ(MLAllocHuge(0), nullptr);
    auto* p = static_cast<u8*>(MLAllocFixed(300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MLChecksumOk(p, 257), 1);
    EXPECT_EQ(MLLiveBlocks(), live + 1);
    p[0] = 7;
    void* block = p;
    EXPECT_EQ(MLRealloc(&block, 600), 0u);
    p = static_cast<u8*>(block);
    EXPECT_EQ(p[0], 7);
    // Skips the 7 at the front; the other 599 bytes cover the old zeros and the 300 bytes added by
    // the growth.
    EXPECT_EQ(MLChecksumOk(p + 1, 599), 1);
    MLTestFailAllocation(1);
    EXPECT_EQ(MLRealloc(&block, 900), ML_ERR_NO_MEMORY);
    // A failed growth must leave the caller's pointer alone, or the old block could not be freed
    // below.
    EXPECT_EQ(block, p);
    EXPECT_EQ(MLFree(block), 0);
    EXPECT_EQ(MLFree(nullptr), 0);
    EXPECT_EQ(MLLiveBlocks(), live);

    void* none = nullptr;
    EXPECT_EQ(MLRealloc(&none, 10), ML_ERR_INVALID_DATA);
    void* one = MLAllocZero(1, 4);
    EXPECT_EQ(MLRealloc(&one, 0), ML_ERR_INVALID_DATA);
    MLFree(one);
}

TEST(Memory, HugeBlocks)
{
    // One byte more than 64 KB, so the fill length of 0x10000 does not fit 16 bits and the last
    // byte shows an overrun.
    auto* big = static_cast<u8*>(MLAllocHuge(0x10001));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xAA, 0x10001);
    EXPECT_EQ(MLFillHuge(big, 0, 0x10000), big);
    EXPECT_EQ(big[0xFFFF], 0);
    EXPECT_EQ(big[0x10000], 0xAA);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("0123456789", f);
    std::rewind(f);
    EXPECT_EQ(MLReadHuge(big, 0x9000, f), 10u); // past the end: what the file had
    EXPECT_EQ(std::memcmp(big, "0123456789", 10), 0);
    std::fclose(f);
    MLFreeHuge(big);
    MLFreeHuge(nullptr);
}

TEST(Memory, ByteOrderAndStrings)
{
    EXPECT_EQ(MLSwap16(0x1234), 0x3412);
    EXPECT_EQ(MLSwap32(0x12345678u), 0x78563412u);
    u8 be[4];
    MLPutBE32(be, 0x01020304u);
    EXPECT_EQ(be[0], 1);
    EXPECT_EQ(MLGetBE32(be), 0x01020304u);
    MLPutBE16(be, 0xABCD);
    EXPECT_EQ(MLGetBE16(be), 0xABCD);

    char s[] = "abcd";
    MLReverseString(s);
    EXPECT_STREQ(s, "dcba");
    u8 digits[] = {3, 1, 2, 7};
    MLDigitComplement(digits);
    // The first byte is taken from 9, so 3 gives 6; the others are taken from 5, so 1 gives 4, 2
    // gives 3 and 7 wraps to 0xFE.
    EXPECT_EQ(digits[0], 6);
    EXPECT_EQ(digits[1], 4);
    EXPECT_EQ(digits[2], 3);
    EXPECT_EQ(digits[3], 0xFE);
    u8 empty[] = {0, 9};
    MLDigitComplement(empty);
    EXPECT_EQ(empty[1], 9);
}
