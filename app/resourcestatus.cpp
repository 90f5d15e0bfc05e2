#include "app/resourcestatus.h"

#include "app/consoleapp.h"
#include "platform/ui/core/meter.h"
#include "platform/win/system.h"

namespace {
constexpr UINT kLowestSufficient = 15; // percent of free system resources
} // namespace

BEGIN_MESSAGE_MAP(CResourceStatusDialog, CDialog)
ON_MESSAGE(CPM_NOTIFY, OnMeterNotify)
END_MESSAGE_MAP()

CResourceStatusDialog::CResourceStatusDialog()
    : stop_(LoadIcon(nullptr, IDI_HAND)), information_(LoadIcon(nullptr, IDI_ASTERISK))
{
    MeterLibraryOpen();
}

CResourceStatusDialog::~CResourceStatusDialog() { MeterLibraryClose(); }

BOOL CResourceStatusDialog::Create(CWnd* parent) { return CDialog::Create(IDD_RESOURCE_STATUS, parent); }

BOOL CResourceStatusDialog::OnInitDialog()
{
    CDialog::OnInitDialog(); // the first measurement: opens the monitor at once when short
    if (sufficient_)
        icon_.SetIcon(information_);
    CenterWindow(m_pParentWnd);
    SetTopmost();
    return TRUE;
}

void CResourceStatusDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_RESOURCE_ICON, icon_);
    if (dx->m_bSaveAndValidate)
        return; // nothing is read back from the controls
    UINT percent = GetFreeSystemResources(GFSR_SYSTEMRESOURCES);
    LocalCompact(0);
    // The first measurement always reaches the meter, which starts empty.
    if (percent != percent_ || !measured_) {
        percent_ = percent;
        measured_ = true;
        SendDlgItemMessage(IDC_RESOURCE_METER, CPM_SETPOS, percent_, 0);
    }
    BOOL sufficient = percent_ >= kLowestSufficient;
    if (sufficient == sufficient_)
        return;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), sufficient);
    icon_.SetIcon(sufficient ? information_ : stop_);
    if (!sufficient)
        ShowWindow(SW_SHOW);
    CString text;
    text.LoadString(sufficient ? IDS_RESOURCES_SUFFICIENT : IDS_RESOURCES_SHORT);
    SetDlgItemText(IDC_RESOURCE_TEXT, text);
    sufficient_ = sufficient;
}

void CResourceStatusDialog::OnOK() { ShowWindow(SW_HIDE); }

void CResourceStatusDialog::OnCancel() { MessageBeep(0); }

void CResourceStatusDialog::PostNcDestroy()
{
    if (auto* app = dynamic_cast<CKTWApp*>(AfxGetApp()))
        app->ForgetResourceMonitor(this);
    delete this;
}

// A meter about to draw its bar asks for the colour: red while resources are short.
LRESULT CResourceStatusDialog::OnMeterNotify(WPARAM meter, LPARAM code)
{
    HWND hwnd = reinterpret_cast<HWND>(meter);
    if (HIWORD(code) != CPM_NOTIFY_DRAWBAR || LOWORD(code) == 0 || ::GetParent(hwnd) != m_hWnd)
        return 0;
    MeterSetBarColor(hwnd, 0, percent_ < kLowestSufficient ? RGB(255, 0, 0) : RGB(0, 0, 255));
    return 0;
}
