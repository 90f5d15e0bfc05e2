// BeginPaint fills its PAINTSTRUCT on every path, so that EndPaint is always safe.
#include "helpers.h"

#include <cstring>

using namespace ktwtest;

namespace {

class PaintStruct : public CoreTest {};

TEST_F(PaintStruct, FilledZeroWhenTheWindowIsGone)
{
    HWND gone = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    PAINTSTRUCT ps;
    std::memset(&ps, 0xCD, sizeof ps);
    EXPECT_EQ(BeginPaint(gone, &ps), nullptr);
    EXPECT_EQ(ps.hdc, nullptr);
    EXPECT_EQ(ps.fErase, FALSE);
    EXPECT_EQ(ps.rcPaint.left, 0);
    EXPECT_EQ(ps.rcPaint.bottom, 0);
    EXPECT_EQ(EndPaint(gone, &ps), TRUE);
    EXPECT_EQ(BeginPaint(gone, nullptr), nullptr);
}

} // namespace
