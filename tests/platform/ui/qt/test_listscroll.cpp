// List boxes on the desktop: scroll bars only where the style asks for them, the core's
// horizontal position shown, and a person's horizontal scrolling sent to the core.
#include "qtfixture.h"

#include "platform/ui/core/controls.h"
#include "platform/ui/core/gdi.h"

#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>

using namespace ktwqt;

namespace {

// The rows' list box passes its horizontal scrolling on to the header list box above it.
WNDPROC g_rowsProc = nullptr;
HWND g_header = nullptr;

LRESULT RowsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL && g_header) {
        SendMessage(g_header, WM_HSCROLL, wParam, lParam);
    }
    return CallWindowProc(g_rowsProc, hwnd, msg, wParam, lParam);
}

class ListScroll : public QtTest {
protected:
    ListScroll()
    {
        frame_ = ktwtest::CreateClassWindow({ .className = "KtwListFrame", .title = "Devices",
                                              .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .width = 420, .height = 260 });
    }
    ~ListScroll() override { g_header = nullptr; }
    // A list box of many long rows, wider (by its extent) and taller than it is.
    HWND List(DWORD style, int id, int y, int height)
    {
        HWND h = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | style, 8, y,
                              240, height, frame_, IdOf(id), nullptr, nullptr);
        for (int i = 0; i < 30; ++i) {
            std::string row = "Router " + std::to_string(i) + "\tK490-001\tsome long location text past the edge";
            SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        }
        SendMessage(h, LB_SETHORIZONTALEXTENT, 900, 0);
        return h;
    }
    static QScrollBar* HBar(HWND h) { return As<QListView>(h)->horizontalScrollBar(); }
    static QScrollBar* VBar(HWND h) { return As<QListView>(h)->verticalScrollBar(); }
    bool Shown(QWidget* w) const { return w->isVisibleTo(ktw::qt::WidgetOf(frame_)); }
    HWND frame_ = nullptr;
};

TEST_F(ListScroll, ScrollBarsShowOnlyWhereTheStyleAsksForThem)
{
    HWND header = List(0, 163, 8, 18);
    HWND network = List(WS_BORDER | WS_VSCROLL, 139, 30, 100);
    HWND rows = List(WS_BORDER | WS_VSCROLL | WS_HSCROLL, 140, 134, 100);
    Drain();
    EXPECT_FALSE(Shown(HBar(header)));
    EXPECT_FALSE(Shown(VBar(header)));
    EXPECT_FALSE(Shown(HBar(network)));
    EXPECT_TRUE(Shown(VBar(network)));
    EXPECT_TRUE(Shown(HBar(rows)));
    EXPECT_TRUE(Shown(VBar(rows)));
    // Without an extent there is nothing to scroll sideways: no bar, however long the texts.
    SendMessage(rows, LB_SETHORIZONTALEXTENT, 0, 0);
    Drain();
    EXPECT_FALSE(Shown(HBar(rows)));
    // The style decides also later.
    ShowScrollBar(network, SB_HORZ, TRUE);
    ShowScrollBar(network, SB_VERT, FALSE);
    Drain();
    EXPECT_TRUE(Shown(HBar(network)));
    EXPECT_FALSE(Shown(VBar(network)));
    Png(frame_, "list-scroll-bars");
}

TEST_F(ListScroll, TheCoresHorizontalPositionMovesTheView)
{
    HWND header = List(0, 163, 8, 18);
    HWND rows = List(WS_BORDER | WS_VSCROLL | WS_HSCROLL, 140, 30, 150);
    Drain();
    EXPECT_EQ(HBar(rows)->value(), 0);
    EXPECT_GE(HBar(rows)->maximum(), 900 - 240);
    SendMessage(rows, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
    SendMessage(header, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0); // no bar, yet it scrolls
    EXPECT_EQ(HBar(rows)->value(), 120);
    EXPECT_EQ(HBar(header)->value(), 120);
    for (HWND h : { rows, header }) {
        auto* view = As<QListView>(h);
        EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).left(), -120);
    }
    // Past a box's width the header still draws its text (the last column's, here).
    SendMessage(header, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 260), 0);
    Drain();
    QImage shown = As<QListView>(header)->viewport()->grab().toImage();
    int dark = 0;
    for (int x = 0; x < shown.width(); ++x) {
        dark += qGray(shown.pixel(x, shown.height() / 2)) < 128;
    }
    EXPECT_GT(dark, 5);
    SendMessage(header, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 120), 0);
    // Adding rows lays the view out anew; the position stays the core's.
    SendMessage(rows, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Router 99"));
    Drain();
    EXPECT_EQ(HBar(rows)->value(), 120);
    SendMessage(rows, WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(HBar(rows)->value(), 0);
    Png(frame_, "list-scrolled");
}

// The view's horizontal range is the core's: fully right both lists stand where the core put
// them, though the rows have a border and a vertical bar and the header neither. Emptied, the
// rows keep the bar of their extent and start again at the left.
TEST_F(ListScroll, FullyRightEachViewStandsAtTheCoresPosition)
{
    HWND header = List(0, 163, 8, 18);
    HWND rows = List(WS_BORDER | WS_VSCROLL | WS_HSCROLL, 140, 30, 150);
    SendMessage(rows, WM_HSCROLL, SB_BOTTOM, 0);
    const int end = GetScrollPos(rows, SB_HORZ);
    EXPECT_EQ(end, ktw::ListHorizontalRange(rows));
    SendMessage(header, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, end), 0);
    Drain();
    ASSERT_TRUE(Shown(VBar(rows)));
    for (HWND h : { rows, header }) {
        EXPECT_EQ(HBar(h)->maximum(), ktw::ListHorizontalRange(h));
        EXPECT_EQ(HBar(h)->value(), end);
        auto* view = As<QListView>(h);
        EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).left(), -end);
    }
    Png(frame_, "list-fully-right");
    SendMessage(rows, LB_RESETCONTENT, 0, 0);
    Drain();
    EXPECT_TRUE(Shown(HBar(rows)));
    EXPECT_FALSE(Shown(VBar(rows)));
    EXPECT_EQ(HBar(rows)->maximum(), ktw::ListHorizontalRange(rows));
    EXPECT_EQ(HBar(rows)->value(), 0);
}

TEST_F(ListScroll, APersonsScrollingReachesTheCoreAndTheLinkedHeader)
{
    g_header = List(0, 163, 8, 18);
    HWND rows = List(WS_BORDER | WS_VSCROLL | WS_HSCROLL, 140, 30, 150);
    g_rowsProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(rows, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RowsProc)));
    Drain();
    const int step = ktw::FontBaseUnits(nullptr).cx;

    HBar(rows)->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the right arrow
    Drain();
    EXPECT_EQ(GetScrollPos(rows, SB_HORZ), step);
    EXPECT_EQ(GetScrollPos(g_header, SB_HORZ), step);
    EXPECT_EQ(HBar(rows)->value(), step);
    EXPECT_EQ(HBar(g_header)->value(), step);

    HBar(rows)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    Drain();
    EXPECT_EQ(GetScrollPos(rows, SB_HORZ), step * 9);
    EXPECT_EQ(HBar(g_header)->value(), step * 9);

    // Dragging the thumb: tracked while it moves, the position when it is let go.
    HBar(rows)->setSliderDown(true);
    HBar(rows)->setSliderPosition(200);
    Drain();
    EXPECT_EQ(GetScrollPos(g_header, SB_HORZ), 200);
    HBar(rows)->setSliderPosition(310);
    HBar(rows)->setSliderDown(false);
    Drain();
    EXPECT_EQ(GetScrollPos(rows, SB_HORZ), 310);
    EXPECT_EQ(GetScrollPos(g_header, SB_HORZ), 310);
    EXPECT_EQ(HBar(g_header)->value(), 310);

    HBar(rows)->triggerAction(QAbstractSlider::SliderToMinimum);
    Drain();
    EXPECT_EQ(GetScrollPos(g_header, SB_HORZ), 0);
    EXPECT_EQ(HBar(rows)->value(), 0);
    Png(frame_, "list-header-scroll");
}

} // namespace
