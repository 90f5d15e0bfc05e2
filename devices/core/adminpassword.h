// The Enter Administrator Password dialog that a device's login shows when the router
// refuses the password it holds: one password field under the device's name; OK gives the
// user "root" and the password typed, Cancel an empty password.
#pragma once
#include "platform/ui/framework/framework.h"

class CKorvaDevice;

class CGetAdminPasswordDialog : public CDialog {
public:
    CGetAdminPasswordDialog(CWnd* parent, CKorvaDevice* device);

    CString m_UserName;
    CString m_Password;
    CKorvaDevice* m_Device;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
};

// Widens a dialog whose caption text and two caption buttons do not fit its width.
void FitDialogToCaption(HWND dialog);
