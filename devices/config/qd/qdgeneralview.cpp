// The first-generation General page.
#include "devices/config/qd/qdgeneralview.h"

#include "app/shared/ids.h"
#include "devices/core/ddx.h"

IMPLEMENT_DYNCREATE(CQDGeneralView, CPageFormView)

BEGIN_MESSAGE_MAP(CQDGeneralView, CPageFormView)
    ON_BN_CLICKED(IDC_GEN_DIALIN_TIMEOUT, OnDialInTimeout)
END_MESSAGE_MAP()

CQDGeneralView::CQDGeneralView() : CPageFormView(IDD_QD_GENERAL) {}

CQDGeneralView::CQDGeneralView(UINT templateId) : CPageFormView(templateId) {}

void CQDGeneralView::UseTemplate(UINT templateId)
{
    m_TemplateId = templateId;
    m_lpszTemplateName = MAKEINTRESOURCE(templateId);
    m_nIDHelp = templateId;
}

void CQDGeneralView::OnInitialUpdate()
{
    // Three digits hold the largest time-out that DoDataExchange accepts, 999.
    LimitControlText(IDC_GEN_NAME, 47);
    LimitControlText(IDC_GEN_DIALIN_MINUTES, 3);
    CPageFormView::OnInitialUpdate();
}

void CQDGeneralView::ExchangeDeviceName(CDataExchange* dx)
{
    DDX_Text(dx, IDC_GEN_NAME, m_DeviceName);
    DDV_NetWareName(dx, m_DeviceName);
    // An empty name is refused only when saving, so a page without a name yet can still be shown.
    // Fail ends the exchange there.
    if (dx->m_bSaveAndValidate && m_DeviceName.IsEmpty()) {
        AfxMessageBox(IDP_EMPTY_DEVICE_NAME, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void CQDGeneralView::ApplyTimeoutRule(int checkId, int minutesId)
{
    BOOL checked = IsDlgButtonChecked(checkId) != 0;
    // Unchecking discards the minutes typed: 30 becomes 0, and checking the box again does not
    // bring 30 back.
    if (!checked)
        SetDlgItemText(minutesId, "0");
    EnableControl(minutesId, checked);
}

void CQDGeneralView::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_GEN_DIALIN_TIMEOUT, m_DialInTimeoutEnabled);
    DDX_Text(dx, IDC_GEN_DIALIN_MINUTES, m_DialInMinutes);
    // The range holds only while the time-out is on. An unchecked box leaves 0 in the minutes,
    // which 1 to 999 would refuse.
    if (m_DialInTimeoutEnabled)
        DDV_MinMaxInt(dx, m_DialInMinutes, 1, 999);
    ExchangeDeviceName(dx);
    // When loading, the rule runs after both fields are filled, so the minutes box is enabled or
    // zeroed by the value just shown.
    if (!dx->m_bSaveAndValidate)
        OnDialInTimeout();
}

// The first-generation document comes with that generation's configuration window; until
// then the page has no document of its own to exchange with.
BOOL CQDGeneralView::ExchangeWithDocument(BOOL) { return TRUE; }
