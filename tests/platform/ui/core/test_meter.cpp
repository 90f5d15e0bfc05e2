// The meter control: range and position, and the colour its parent chooses before drawing.
#include "helpers.h"

#include "platform/ui/core/meter.h"

using namespace ktwtest;

namespace {

int g_percent = 0;

// The resource monitor's answer: red below 15 percent, blue otherwise.
LRESULT MonitorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == CPM_NOTIFY) {
        if (HIWORD(lParam) == CPM_NOTIFY_DRAWBAR && LOWORD(lParam) != 0) {
            MeterSetBarColor(reinterpret_cast<HWND>(wParam), 0, g_percent < 15 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Meter : public CoreTest {};

TEST_F(Meter, RangeAndPositionReadBack)
{
    HWND m = Child("CPMeter", 0, 142);
    EXPECT_EQ(SendMessage(m, CPM_SETPOS, 40, 0), 0);
    EXPECT_EQ(SendMessage(m, CPM_GETPOS, 0, 0), 40);
    SendMessage(m, CPM_SETPOS, 250, 0); // kept in the default range of 100
    EXPECT_EQ(SendMessage(m, CPM_GETPOS, 0, 0), 100);
    SendMessage(m, CPM_SETRANGE, 5, 0); // a smaller range pulls the position in
    EXPECT_EQ(SendMessage(m, CPM_GETPOS, 0, 0), 5);
    SendMessage(m, CPM_SETPOS, 3, 0);
    EXPECT_EQ(SendMessage(m, CPM_GETPOS, 0, 0), 3);
    EXPECT_EQ(ktw::MeterOf(m)->range, 5);
    EXPECT_FALSE(ktw::MeterOf(m)->vertical); // 200 x 100
    HWND v = CreateWindow("CPMeter", "Memory", WS_CHILD | WS_VISIBLE, 0, 0, 20, 90, parent, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ktw::MeterOf(v)->vertical);
    EXPECT_EQ(ktw::MeterOf(parent), nullptr);
    EXPECT_FALSE(MeterSetBarColor(parent, 0, 0));
}

TEST_F(Meter, ParentChoosesTheBarColourBeforeEachDrawing)
{
    HWND dlg = CreateClassWindow(
        { .className = "Monitor", .proc = MonitorProc, .style = WS_POPUP | WS_VISIBLE, .width = 100, .height = 200 });
    HWND m = CreateWindow("CPMeter", "Memory", WS_CHILD | WS_VISIBLE, 10, 10, 20, 150, dlg, nullptr, nullptr, nullptr);
    for (int percent : { 14, 15, 3 }) {
        g_percent = percent;
        SendMessage(m, CPM_SETPOS, static_cast<WPARAM>(percent), 0);
        driver.Drain(); // the loop paints the meter
        EXPECT_EQ(ktw::MeterOf(m)->bar, percent < 15 ? RGB(255, 0, 0) : RGB(0, 0, 255)) << percent;
    }
    EXPECT_EQ(MeterLibraryOpen(), 1);
    EXPECT_EQ(MeterLibraryClose(), 0);
    EXPECT_EQ(MeterLibraryClose(), 0);
}

} // namespace
