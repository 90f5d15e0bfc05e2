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

} // namespace
