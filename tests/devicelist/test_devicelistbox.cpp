// The device and network list boxes: the header follows the list's horizontal scrolling,
// extent and tab stops.
#include "devicelist/devicelistbox.h"
#include "fixture.h"

namespace {

class ListBoxWithHeader : public dltest::WindowTest {
protected:
    ListBoxWithHeader()
    {
        list.SubclassWindow(ListBox(140, WS_HSCROLL));
        header.Attach(ListBox(163));
        SendMessage(header.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Name\tType\tStatus"));
        SendMessage(list.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("HEADOFFICE\tK490-002\tUp"));
    }
    ~ListBoxWithHeader() override
    {
        list.DestroyWindow();
        header.Detach();
    }
    CDeviceListBox list;
    CListBox header;
};

TEST_F(ListBoxWithHeader, TheHeaderFollowsScrollExtentAndTabStops)
{
    EXPECT_EQ(list.SetHeader(&header), nullptr);
    list.SetHorizontalExtent(2000);
    int stops[] = {40, 80};
    EXPECT_TRUE(list.SetTabStops(2, stops));
    for (int code : {SB_LINERIGHT, SB_PAGERIGHT, SB_LINELEFT}) {
        SCOPED_TRACE(code);
        SendMessage(list.m_hWnd, WM_HSCROLL, MAKEWPARAM(code, 0), 0);
        EXPECT_GT(GetScrollPos(list.m_hWnd, SB_HORZ), 0);
        EXPECT_EQ(GetScrollPos(header.m_hWnd, SB_HORZ), GetScrollPos(list.m_hWnd, SB_HORZ));
    }
    list.ResetHeaderScroll();
    EXPECT_EQ(GetScrollPos(header.m_hWnd, SB_HORZ), 0);
    // Unlinked, the list scrolls alone.
    EXPECT_EQ(list.SetHeader(nullptr), &header);
    SendMessage(list.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_EQ(GetScrollPos(header.m_hWnd, SB_HORZ), 0);
    list.ResetHeaderScroll(); // nothing to reset
    EXPECT_TRUE(list.SetTabStops(2, stops));
}

// The rows have a border and, once they do not fit, a vertical scroll bar; the header has
// neither, so its client area is wider. Scrolled to the end and back it still takes the rows'
// position, where the same scroll code would stop it elsewhere.
TEST_F(ListBoxWithHeader, TheHeaderTakesTheRowsPositionThoughItsClientAreaIsWider)
{
    CDeviceListBox rows;
    rows.SubclassWindow(ListBox(141, LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_HSCROLL));
    for (int i = 0; i < 40; ++i)
        SendMessage(rows.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("BRANCH\tK490-011\tUp"));
    rows.SetHeader(&header);
    rows.SetHorizontalExtent(700);
    RECT rowsClient{}, headerClient{};
    GetClientRect(rows.m_hWnd, &rowsClient);
    GetClientRect(header.m_hWnd, &headerClient);
    ASSERT_EQ(headerClient.right - rowsClient.right, 18);
    for (int code : {SB_BOTTOM, SB_LINERIGHT, SB_LINELEFT, SB_PAGERIGHT, SB_TOP}) {
        SCOPED_TRACE(code);
        SendMessage(rows.m_hWnd, WM_HSCROLL, MAKEWPARAM(code, 0), 0);
        EXPECT_EQ(GetScrollPos(header.m_hWnd, SB_HORZ), GetScrollPos(rows.m_hWnd, SB_HORZ));
    }
    SendMessage(rows.m_hWnd, WM_HSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(header.m_hWnd, SB_HORZ), 700 - rowsClient.right);
    rows.DestroyWindow();
}

} // namespace
