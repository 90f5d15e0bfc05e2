#include "devicelist/devicelistbox.h"

#include "platform/ui/core/messages.h"

CWnd* CDeviceListBox::SetHeader(CWnd* header)
{
    CWnd* previous = header_;
    header_ = header;
    return previous;
}

void CDeviceListBox::ResetHeaderScroll()
{
    if (header_)
        header_->SendMessage(WM_HSCROLL, SB_TOP, 0);
}

BOOL CDeviceListBox::SetTabStops(int count, const int* stops)
{
    BOOL ok = SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)) != 0;
    if (header_ && !header_->SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)))
        ok = FALSE;
    return ok;
}

void CDeviceListBox::SetHorizontalExtent(int cx)
{
    SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cx));
    if (header_)
        header_->SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cx));
}

void CDeviceListBox::OnHScroll(UINT code, UINT position, CWnd* scrollBar)
{
    // The list box scrolls itself, then the header takes the rows' position: the same scroll
    // code would stop it elsewhere at the right end, its client area being wider (no border,
    // no vertical scroll bar).
    CListBox::OnHScroll(code, position, scrollBar);
    if (header_)
        header_->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, ::GetScrollPos(m_hWnd, SB_HORZ)), 0);
}
