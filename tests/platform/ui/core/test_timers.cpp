/*
 * Checks timers against a test clock, which the driver or a waiting modal loop moves on, so the
 * expected tick times are exact. Ticks from window procedures and from timer procedures land in
 * one list, g_ticks, as pairs of ID and time. SetUp empties that list and makes a new window; the
 * clock stands at 1000 when a test begins.
 */
#include "helpers.h"

using namespace ktwtest;

namespace {

std::vector<std::pair<UINT_PTR, DWORD>> g_ticks;

LRESULT TimerWnd(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        g_ticks.emplace_back(wParam, GetTickCount());
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The added 1000 tells ticks that came through a procedure from WM_TIMER ticks.
void TimerProcedure(HWND, UINT, UINT_PTR id, DWORD now) { g_ticks.emplace_back(id + 1000, now); }

class Timers : public CoreTest {
protected:
    void SetUp() override
    {
        g_ticks.clear();
        w = CreateClassWindow({ .className = "Timed", .proc = TimerWnd, .style = WS_OVERLAPPED });
    }
    HWND w = nullptr;
};

TEST_F(Timers, FireOnTheTestClock)
{
    ASSERT_EQ(SetTimer(w, 1, 300, nullptr), 1u);
    driver.Advance(299);
    EXPECT_TRUE(g_ticks.empty());
    driver.Advance(1);
    driver.Advance(900);
    // Advance(900) stops at each period on the way, giving ticks at 1600, 1900 and 2200 instead of
    // one late tick.
    EXPECT_EQ(g_ticks, (std::vector<std::pair<UINT_PTR, DWORD>> { { 1, 1300 }, { 1, 1600 }, { 1, 1900 }, { 1, 2200 } }));
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    driver.Advance(1000);
    EXPECT_EQ(g_ticks.size(), 4u);
}

TEST_F(Timers, ALateLoopGetsOneMessagePerTimer)
{
    SetTimer(w, 7, 100, nullptr);
    SetTimer(w, 8, 250, nullptr);
    ktw::AdvanceTestClock(1000); // the program was busy for a second
    driver.Drain();
    EXPECT_EQ(g_ticks, (std::vector<std::pair<UINT_PTR, DWORD>> { { 7, 2000 }, { 8, 2000 } }));
}

TEST_F(Timers, TimerProceduresAndThreadTimers)
{
    // Without a window the ID passed in is ignored and a new one comes back, which KillTimer needs
    // later.
    UINT_PTR id = SetTimer(nullptr, 0, 50, TimerProcedure);
    ASSERT_NE(id, 0u);
    SetTimer(w, 2, 50, TimerProcedure);
    driver.Advance(50);
    EXPECT_EQ(g_ticks, (std::vector<std::pair<UINT_PTR, DWORD>> { { id + 1000, 1050 }, { 1002, 1050 } }));
    EXPECT_EQ(ktw::TimerCount(), 2u);
    DestroyWindow(w); // its timers go with it
    EXPECT_EQ(ktw::TimerCount(), 1u);
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u); // no window, no timer
}

TEST_F(Timers, SurviveTheTickCountWrapping)
{
    ktw::SetTestClock(0xFFFFFF00u);
    // 0xFFFFFF00 + 0x200 wraps to 0x100, so a plain comparison of due time and clock would fire at
    // once.
    SetTimer(w, 1, 0x200, nullptr);
    driver.Advance(0x1FF);
    EXPECT_TRUE(g_ticks.empty());
    driver.Advance(1);
    ASSERT_EQ(g_ticks.size(), 1u);
    EXPECT_EQ(g_ticks[0].second, 0x100u);
}

BOOL SelfClosing(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        SetTimer(dlg, 1, 2500, nullptr);
        return TRUE;
    }
    if (msg == WM_TIMER) {
        KillTimer(dlg, 1);
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Timers, AWaitingModalLoopLetsTimeRunToItsTimers)
{
    ktw::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    ktw::AddDialog(nullptr, "WAIT", t);
    DWORD before = GetTickCount();
    EXPECT_EQ(DialogBox(nullptr, "WAIT", w, SelfClosing), IDOK);
    EXPECT_EQ(GetTickCount() - before, 2500u);
}

TEST_F(Timers, ARepeatingTimerDoesNotKeepAWaitingLoopForEver)
{
    ktw::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    ktw::AddDialog(nullptr, "FLASH", t);
    SetTimer(w, 1, 300, nullptr); // flashes for ever; nobody closes the dialog
    expectFailures = true;
    // The dialog ends with 0 once the wait gives up; 3,600,000 ms / 300 ms makes the 12000 ticks
    // expected below.
    EXPECT_EQ(DialogBox(nullptr, "FLASH", w, [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; }), 0);
    EXPECT_EQ(failures, (std::vector<std::string> { "a message loop waits for input and the test has nothing more to do" }));
    EXPECT_GE(g_ticks.size(), 12000u); // an hour of 300 ms ticks went by first
    MSG m;
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0)); // the quit that ends the program's loop
}

} // namespace
