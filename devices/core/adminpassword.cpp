// The Enter Administrator Password dialog.
#include "devices/core/adminpassword.h"

#include <cstring>

#include "app/shared/ids.h"
#include "app/shared/strings.h"
#include "devices/core/korvadevice.h"
#include "platform/ui/core/gdi.h"

// Asks the user for a router's administrator password, with the device's shown name in the
// caption. OnInitDialog builds that caption and then has FitDialogToCaption measure it, so the
// text must be set first. OnOK sets the user name and leaves the password to the field exchange. A
// null device leaves only the prompt text in the caption.
CGetAdminPasswordDialog::CGetAdminPasswordDialog(CWnd* parent, CKorvaDevice* device)
    : CDialog(IDD_GET_ADMIN_PASSWORD, parent), m_Device(device)
{
}

BOOL CGetAdminPasswordDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption = (m_Device ? m_Device->GetShownName() : CString()) + Str(IDS_ENTER_ADMIN_PASSWORD);
    SetWindowText(caption);
    FitDialogToCaption(m_hWnd);
    return TRUE;
}

void CGetAdminPasswordDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ADMIN_PASSWORD, m_Password);
    DDV_MaxChars(dx, m_Password, 16);
}

void CGetAdminPasswordDialog::OnOK()
{
    m_UserName = Str(IDS_DEFAULT_USER);
    CDialog::OnOK();
}

void CGetAdminPasswordDialog::OnCancel()
{
    // Emptied before the dialog ends, so a caller that reads m_Password after Cancel finds no
    // earlier password in it.
    m_Password.Empty();
    EndDialog(IDCANCEL);
}

void FitDialogToCaption(HWND dialog)
{
    char text[256] = {};
    ::GetWindowText(dialog, text, sizeof text);
    HDC dc = ::GetDC(dialog);
    SIZE extent{};
    ::GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &extent);
    ::ReleaseDC(dialog, dc);
    RECT r{};
    ::GetWindowRect(dialog, &r);
    // A text 200 pixels wide with caption buttons of 30 gives 260; a dialog already that wide is
    // left alone.
    int wanted = extent.cx + 2 * ::GetSystemMetrics(SM_CXSIZE);
    if (wanted > r.right - r.left)
        ::SetWindowPos(dialog, nullptr, 0, 0, wanted, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}
