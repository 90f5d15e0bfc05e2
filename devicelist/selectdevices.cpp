/*
 * Lets the user pick one or several rows of a device list and hands back the element pointers kept
 * as their item data. The view fills the list when the dialog opens, using the family and status
 * masks given at construction. Selection changes only switch the OK button; the choice itself is
 * read from the list box in OnOK, which a double-click also runs. The pointers are neither copied
 * nor freed here, so they serve only while their elements exist.
 */
#include "devicelist/selectdevices.h"

#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/messages.h"

BEGIN_MESSAGE_MAP(CSelectDevicesDialog, CDialog)
    ON_LBN_SELCHANGE(IDC_SELECT_LIST, OnSelChange)
    ON_LBN_DBLCLK(IDC_SELECT_LIST, OnDoubleClick)
END_MESSAGE_MAP()

CSelectDevicesDialog::CSelectDevicesDialog(std::uint32_t familyMask, std::uint16_t statusMask, LPCSTR caption,
                                           CWnd* parent, BOOL severalDevices)
    : CDialog(IDD_SELECT_DEVICES, parent), several_(severalDevices), familyMask_(familyMask),
      statusMask_(statusMask), caption_(caption ? caption : ""),
      view_(CKTWDeviceListDoc::Current() ? CKTWDeviceListDoc::Current()->GetView() : nullptr)
{
}

BOOL CSelectDevicesDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    if (caption_.GetLength())
        ::SetWindowText(m_hWnd, caption_);
    if (!several_) {
        // One device only: a single-selection list in the same place.
        HWND old = List();
        // The rectangle must be read before the old list is destroyed. It comes in screen
        // coordinates, while CreateWindow places a child by its parent's client area.
        RECT r{};
        ::GetWindowRect(old, &r);
        POINT tl{r.left, r.top};
        ::ScreenToClient(m_hWnd, &tl);
        HFONT font = reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
        ::DestroyWindow(old);
        // Reusing IDC_SELECT_LIST lets List() and the message map find the new box. LBS_NOTIFY
        // makes it send those messages, and LBS_USETABSTOPS is needed for the tab stop set below.
        HWND lb = ::CreateWindow("LISTBOX", "",
                                 WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT |
                                     LBS_USETABSTOPS | LBS_NOTIFY,
                                 tl.x, tl.y, r.right - r.left, r.bottom - r.top, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDC_SELECT_LIST)), nullptr,
                                 nullptr);
        ::SendMessage(lb, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    int tab = 128;
    ::SendMessage(List(), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    // Without a view the list stays empty, so OK remains disabled.
    if (view_)
        view_->FillDeviceListBox(List(), familyMask_, statusMask_);
    return TRUE;
}

void CSelectDevicesDialog::OnSelChange()
{
    BOOL any = several_ ? ::SendMessage(List(), LB_GETSELCOUNT, 0, 0) > 0
                        : ::SendMessage(List(), LB_GETCURSEL, 0, 0) != LB_ERR;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), any);
}

void CSelectDevicesDialog::OnOK()
{
    chosen_.clear();
    HWND lb = List();
    if (several_) {
        int n = static_cast<int>(::SendMessage(lb, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (::SendMessage(lb, LB_GETSEL, i, 0) > 0)
                chosen_.push_back(reinterpret_cast<DeviceElement*>(::SendMessage(lb, LB_GETITEMDATA, i, 0)));
    } else {
        // Single selection: the current row is the choice.
        LRESULT cur = ::SendMessage(lb, LB_GETCURSEL, 0, 0);
        if (cur != LB_ERR)
            chosen_.push_back(reinterpret_cast<DeviceElement*>(::SendMessage(lb, LB_GETITEMDATA, cur, 0)));
    }
    // A double-click gets here without the OK button, so an empty choice is stopped again and the
    // dialog stays open.
    if (chosen_.empty())
        return;
    EndDialog(IDOK);
}
