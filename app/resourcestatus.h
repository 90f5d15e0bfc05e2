// The resource monitor "System-wide Resource Status": a modeless dialog that measures the
// free system resources on every idle pass, shows them on a meter and opens (with OK off)
// when they run short. Its verdict gates every device command.
#pragma once
#include "platform/ui/framework/framework.h"

class CResourceStatusDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CResourceStatusDialog();
    ~CResourceStatusDialog() override;
    BOOL Create(CWnd* parent);
    BOOL IsResourcesOK() const { return sufficient_; }
    UINT Percent() const { return percent_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;     // hides the monitor
    void OnCancel() override; // Escape only beeps
    void PostNcDestroy() override;
    LRESULT OnMeterNotify(WPARAM meter, LPARAM code);

private:
    BOOL sufficient_ = TRUE;
    CStatic icon_;
    HICON stop_;
    HICON information_;
    UINT percent_ = 100;
    bool measured_ = false;
};
