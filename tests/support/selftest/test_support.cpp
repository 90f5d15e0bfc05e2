// The tests' shared helpers: list rows read whole, class windows made once per class and
// procedure, and the wait that ends as soon as its condition holds.
#include "platform/ui/core/testdriver.h"
#include "tests/support/classwindow.h"
#include "tests/support/listrows.h"
#include "tests/support/wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Checks the helpers that other tests lean on. Through the Support fixture, list rows are added
// and read back at full length, and window classes are registered, reused and refused, with two
// window procedures to tell the classes apart. The Wait tests need no window: they count the steps
// run between looks and measure that a wait does not end before its limit.
class Support : public ::testing::Test {
protected:
    // Turns whatever the test driver reports into a failure of the running test.
    ktw::TestDriver driver { [](const std::string& m) { ADD_FAILURE() << m; } };
};

TEST_F(Support, ListRowsAreReadWholeHoweverLong)
{
    HWND parent = ktwtest::CreateClassWindow({ .className = "SupportParent", .width = 300, .height = 200 });
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ktwtest::ListRows(list).empty());
    const std::string longRow(2000, 'x'); // longer than any row buffer the tests used to keep
    for (const std::string& row : { std::string("first\ttabbed"), longRow, std::string() }) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    EXPECT_EQ(ktwtest::ListRows(list), (std::vector<std::string> { "first\ttabbed", longRow, "" }));
    EXPECT_EQ(ktwtest::ListRow(list, 1), longRow);
    EXPECT_EQ(ktwtest::ListRow(list, 3), "");  // past the last row
    EXPECT_EQ(ktwtest::ListRow(list, -1), ""); // before the first
}

LRESULT Counting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // DefWindowProc answers 0 to this message, so 7 shows that this procedure got it.
    if (msg == WM_USER) {
        return 7;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT Other(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

TEST_F(Support, AClassIsRegisteredOnceAndServesEveryWindowOfItsProcedure)
{
    HWND frame = ktwtest::CreateClassWindow({ .className = "SupportFrame", .proc = Counting, .title = "Frame",
                                              .style = WS_OVERLAPPEDWINDOW, .x = 5, .y = 6, .width = 300, .height = 200 });
    ASSERT_NE(frame, nullptr);
    // For a child window the menu argument is its control id, read back below as 42.
    HWND child = ktwtest::CreateClassWindow({ .className = "SupportFrame", .proc = Counting, .style = WS_CHILD,
                                              .width = 20, .height = 10, .parent = frame,
                                              .menu = reinterpret_cast<HMENU>(static_cast<std::intptr_t>(42)) });
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(SendMessage(frame, WM_USER, 0, 0), 7);
    EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 7);
    EXPECT_EQ(GetParent(child), frame);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    char title[16] = {};
    GetWindowText(frame, title, sizeof title);
    EXPECT_STREQ(title, "Frame");
    RECT r {};
    GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 5);
    // The rectangle is in screen coordinates, right edge excluded: 305 - 5 = 300.
    EXPECT_EQ(r.right - r.left, 300);
    // Without a procedure the class answers as DefWindowProc does.
    HWND plain = ktwtest::CreateClassWindow({ .className = "SupportPlain" });
    EXPECT_EQ(SendMessage(plain, WM_USER, 0, 0), 0);
}

TEST_F(Support, AClassNameTakenByAnotherProcedureFailsTheTest)
{
    ASSERT_NE(ktwtest::CreateClassWindow({ .className = "SupportTaken", .proc = Counting }), nullptr);
    // Starts as non-null, so that the null checked below can only come from the call.
    HWND second = reinterpret_cast<HWND>(1);
    // The macro takes the expected failure out of the results and fails if it does not occur.
    EXPECT_NONFATAL_FAILURE(second = ktwtest::CreateClassWindow({ .className = "SupportTaken", .proc = Other }),
                            "known with another procedure");
    EXPECT_EQ(second, nullptr);
}

TEST(Wait, EndsAtTheFirstLookThatHoldsAndRunsTheStepBetweenLooks)
{
    int steps = 0;
    EXPECT_TRUE(ktwtest::WaitUntil([] { return true; }, ktwtest::kWaitLimit, [&] { ++steps; }));
    EXPECT_EQ(steps, 0);
    // Looks with 0, 1, 2 and 3 steps done: four looks and three steps between them.
    EXPECT_TRUE(ktwtest::WaitUntil([&] { return steps == 3; }, ktwtest::kWaitLimit, [&] { ++steps; }));
    EXPECT_EQ(steps, 3);
}

TEST(Wait, GivesUpWhenTheLimitHasPassed)
{
    int steps = 0;
    EXPECT_FALSE(ktwtest::WaitUntil([] { return false; }, std::chrono::milliseconds(0), [&] { ++steps; }));
    EXPECT_EQ(steps, 0); // no time: one look, no step
    const auto start = std::chrono::steady_clock::now();
    // The pauses of 1, 2, 4, 8 and 10 ms add up to 25, so about six are needed to pass the limit.
    EXPECT_FALSE(ktwtest::WaitUntil([] { return false; }, std::chrono::milliseconds(30)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

} // namespace
