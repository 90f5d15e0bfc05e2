// The General page of the first-generation configuration window (dialog 2010): the device
// name and the Dial-In time-out. The second generation's General page derives from it.
#pragma once
#include "controls/pagedframe.h"

class CQDGeneralView : public CPageFormView {
    DECLARE_DYNCREATE(CQDGeneralView)
    DECLARE_MESSAGE_MAP()
public:
    CQDGeneralView();
    explicit CQDGeneralView(UINT templateId);

    BOOL ExchangeWithDocument(BOOL toDocument) override;
    // The template of the page.
    virtual UINT GetDialogID() { return m_TemplateId; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    // The device name: a NetWare name, and not empty when saving.
    void ExchangeDeviceName(CDataExchange* dx);
    // A time-out check box: unchecked puts "0" in its minutes box, which it enables.
    void ApplyTimeoutRule(int checkId, int minutesId);
    void OnDialInTimeout() { ApplyTimeoutRule(2109, 2110); }
    // Makes the page's template the one given, before its window is made.
    void UseTemplate(UINT templateId);

    CString m_DeviceName;
    int m_DialInTimeoutEnabled = 0;
    int m_DialInMinutes = 0;
};
