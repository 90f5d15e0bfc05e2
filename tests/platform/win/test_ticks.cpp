/*
 * Checks the tick count on a test clock set by hand, and on the real one.
 */
#include "platform/win/ticks.h"

#include <gtest/gtest.h>

TEST(TickCount, TestClockIsSetAdvancedAndWraps)
{
    ktw::ScopedTestClock clock(0xFFFFFF00u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);
    // 0xFFFFFF00 + 0x100 is 2^32, which wraps to 0.
    clock.Advance(0x100);
    EXPECT_EQ(GetTickCount(), 0u);
    clock.Advance(55);
    EXPECT_EQ(GetTickCount(), 55u);
}

TEST(TickCount, RealClockMovesForward)
{
    ktw::ClearTestClock();
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    EXPECT_LE(a, b);
    EXPECT_FALSE(ktw::TestClockActive());
}
