// The drawing record: what a window draws between BeginPaint and EndPaint, with the pen,
// brush and text state of each call.
#include "helpers.h"

#include "platform/ui/core/draw.h"

using namespace ktwtest;

namespace {

// Makes six drawing calls for the tests to index: two rectangles, two texts, a fill and an
// inversion. Selecting objects and setting colours or modes adds no entry of its own but shows in
// the state of later calls, so a drawing call added here shifts the indexes below.
LRESULT PainterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The first pen and brush are kept so that they can be put back before the new ones are
    // deleted.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, 0, 0, 100, 20);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, blue);
    HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    SelectObject(dc, red);
    Rectangle(dc, 1, 1, 50, 19);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextAlign(dc, TA_CENTER);
    RECT clip { 1, 1, 50, 19 };
    // The 5 is the length of the text with its two spaces. The rectangle both limits the text and
    // is filled with the background colour.
    ExtTextOut(dc, 50, 2, ETO_OPAQUE | ETO_CLIPPED, &clip, " 49% ", 5, nullptr);
    // Changed only after the first text, so that call 2 records OPAQUE and call 3 TRANSPARENT.
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 3, 4, "abc", 3);
    RECT r { 2, 2, 8, 8 };
    // Win32 accepts a system colour number plus one in place of a brush handle; the one keeps
    // colour 0 apart from a null brush.
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1)));
    InvertRect(dc, &r);
    // A GDI object must not be deleted while a device context still has it selected, so the old
    // pen and brush go back in first.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
}

class DrawTest : public CoreTest {
protected:
    // The base constructor has already made parent, so the painter can be created as its child.
    DrawTest()
    {
        painter = CreateClassWindow({ .className = "Painter", .proc = PainterProc, .style = WS_CHILD | WS_VISIBLE,
                                      .width = 100, .height = 20, .parent = parent });
    }
    HWND painter = nullptr;
};

TEST_F(DrawTest, APaintKeepsEveryCallWithTheStateItWasDrawnIn)
{
    // Creating a visible window does not paint it yet.
    EXPECT_TRUE(ktw::LastPaint(painter).empty());
    InvalidateRect(painter, nullptr, FALSE);
    // UpdateWindow sends WM_PAINT straight to the procedure, so the record is complete on return
    // without running a message loop. It does so only when some area is invalid, hence the call
    // before it.
    UpdateWindow(painter);
    const auto& calls = ktw::LastPaint(painter);
    // The calls are indexed below, so a wrong count must end the test here; the message lists what
    // was drawn.
    ASSERT_EQ(calls.size(), 6u) << ktw::DescribePaint(calls);

    EXPECT_EQ(calls[0].kind, ktw::DrawKind::Rectangle);
    EXPECT_TRUE(calls[0].brush.hollow);
    EXPECT_FALSE(calls[0].pen.null);
    EXPECT_EQ(calls[0].pen.color, RGB(0, 0, 0));

    EXPECT_EQ(calls[1].brush.color, RGB(0, 0, 255));
    EXPECT_FALSE(calls[1].brush.hollow);
    EXPECT_EQ(calls[1].pen.color, RGB(255, 0, 0));
    EXPECT_EQ(calls[1].pen.width, 2);

    EXPECT_EQ(calls[2].kind, ktw::DrawKind::Text);
    EXPECT_EQ(calls[2].text, " 49% ");
    EXPECT_TRUE(calls[2].hasRect);
    EXPECT_EQ(calls[2].rect.right, 50);
    EXPECT_EQ(calls[2].options, static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED));
    EXPECT_EQ(calls[2].textColor, RGB(255, 255, 255));
    EXPECT_EQ(calls[2].bkColor, RGB(0, 0, 255));
    EXPECT_EQ(calls[2].bkMode, OPAQUE);
    EXPECT_EQ(calls[2].textAlign, static_cast<UINT>(TA_CENTER));

    EXPECT_EQ(calls[3].text, "abc");
    EXPECT_FALSE(calls[3].hasRect);
    EXPECT_EQ(calls[3].bkMode, TRANSPARENT);

    EXPECT_EQ(calls[4].kind, ktw::DrawKind::FillRect);
    EXPECT_EQ(calls[4].brush.color, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(calls[5].kind, ktw::DrawKind::InvertRect);
    EXPECT_EQ(ktw::PaintCount(painter), 1u);
}

TEST_F(DrawTest, EachPaintReplacesTheLastAndFreshContextsStartFromTheDefaults)
{
    std::vector<std::size_t> seen;
    ktw::SetPaintListener([&](HWND h, const std::vector<ktw::DrawCall>& calls) {
        // The listener hears of other windows' paints too, so only the painter's are counted.
        if (h == painter) {
            seen.push_back(calls.size());
        }
    });
    for (int i = 0; i < 2; ++i) {
        InvalidateRect(painter, nullptr, FALSE);
        UpdateWindow(painter);
    }
    EXPECT_EQ(ktw::PaintCount(painter), 2u);
    // Six each time and not six then twelve: a new paint starts an empty record.
    EXPECT_EQ(seen, (std::vector<std::size_t> { 6, 6 }));
    // The second paint began with the defaults again, not the last paint's colours.
    EXPECT_EQ(ktw::LastPaint(painter)[0].textColor, RGB(0, 0, 0));
    EXPECT_EQ(ktw::LastPaint(painter)[0].bkMode, OPAQUE);
}

TEST_F(DrawTest, DrawingOutsideAPaintLeavesNoRecord)
{
    // A context from GetDC belongs to no BeginPaint, so the rectangle succeeds but is not recorded
    // and the paint count stays 0.
    HDC dc = GetDC(painter);
    EXPECT_TRUE(Rectangle(dc, 0, 0, 5, 5));
    ReleaseDC(painter, dc);
    EXPECT_EQ(ktw::PaintCount(painter), 0u);
    EXPECT_TRUE(ktw::LastPaint(painter).empty());
}

} // namespace
