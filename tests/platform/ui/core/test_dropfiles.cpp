// Dropped files and PeekMessage's turn for the renderer.
#include "helpers.h"

#include "platform/ui/core/dropfiles.h"

using namespace ktwtest;

namespace {

class Drop : public CoreTest {};

TEST_F(Drop, QueryCountLengthsAndShortBuffers)
{
    // Only the parent accepts files. The child the files are dropped on does not, which sends the
    // search up to its parent.
    DragAcceptFiles(parent, TRUE);
    HWND child = Child("STATIC", 0, 5);
    ASSERT_TRUE(ktw::DropFiles(child, { "C:\\K490\\USERS.UL4", "D:\\A.CN2" })); // to the parent that accepts
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, parent);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_DROPFILES));
    HDROP d = reinterpret_cast<HDROP>(m.wParam);
    // The index 0xFFFFFFFF asks for the number of files.
    EXPECT_EQ(DragQueryFile(d, 0xFFFFFFFF, nullptr, 0), 2u);
    // Without a buffer the answer is the length needed, not counting the closing null: 17 for
    // "C:\K490\USERS.UL4".
    EXPECT_EQ(DragQueryFile(d, 0, nullptr, 0), 17u);
    char small[8];
    EXPECT_EQ(DragQueryFile(d, 0, small, sizeof small), 7u); // cut, still terminated
    EXPECT_STREQ(small, "C:\\K490");
    char buf[64];
    EXPECT_EQ(DragQueryFile(d, 1, buf, sizeof buf), 8u);
    EXPECT_STREQ(buf, "D:\\A.CN2");
    // Two files have indexes 0 and 1, so 2 is past the end.
    EXPECT_EQ(DragQueryFile(d, 2, buf, sizeof buf), 0u);
    // The receiver of WM_DROPFILES has to release the handle; the live count at the end shows that
    // none is left.
    DragFinish(d);
    EXPECT_EQ(DragQueryFile(d, 0xFFFFFFFF, nullptr, 0), 0u); // gone
    DragAcceptFiles(parent, FALSE);
    EXPECT_FALSE(ktw::DropFiles(child, { "C:\\X" }));
    EXPECT_EQ(ktw::LiveDropCount(), 0u);
}

TEST_F(Drop, PeekMessageGivesItsHookOneTurnWhenNothingWaits)
{
    int turns = 0;
    ktw::SetPeekHook([&] {
        ++turns;
        MSG inner;
        PeekMessage(&inner, nullptr, 0, 0, PM_NOREMOVE); // not again from inside
        // Only the first turn posts a message, so the second PeekMessage below finds nothing even
        // after the hook has run.
        if (turns == 1) {
            PostMessage(parent, WM_USER + 3, 0, 0);
        }
    });
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)); // the hook's post is seen at once
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(turns, 2);
    // The hook refers to a local variable, so it must be removed before the test returns.
    ktw::SetPeekHook({});
}

} // namespace
