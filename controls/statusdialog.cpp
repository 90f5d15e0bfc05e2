// The status dialog: meter updates, the one-message pump and cancelling.
#include "controls/statusdialog.h"

#include "platform/ui/core/meter.h"

namespace {

// Shows progress in a modeless dialog while the caller's own loop does the work. SetRange,
// SetPosition, StepIt, SetText and IsCanceled handle waiting messages through PumpMessage, so the
// work must call them often for the window to redraw and Cancel to be noticed. Cancelling does not
// stop the work: it sets a flag that IsCanceled answers.
constexpr int IDC_STATUS_TEXT = 143;
constexpr int IDC_STATUS_METER = 142;

} // namespace

CStatusDialog::CStatusDialog(CWnd* parent, LPCSTR text, int range, BOOL cancelAllowed)
    : m_Text(text), m_Range(range), m_CancelAllowed(cancelAllowed)
{
    MeterLibraryOpen();
    // Create runs OnInitDialog before it returns, so the members read there must already be set by
    // the initialiser list.
    Create(IDD_STATUS, parent);
}

CStatusDialog::~CStatusDialog()
{
    MeterLibraryClose();
}

HWND CStatusDialog::Meter() const
{
    return ::GetDlgItem(m_hWnd, IDC_STATUS_METER);
}

void CStatusDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
}

BOOL CStatusDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetRange(m_Range);
    SetDlgItemText(IDC_STATUS_TEXT, m_Text);
    EnableCancel(m_CancelAllowed);
    CenterWindow();
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void CStatusDialog::SetRange(int range)
{
    m_Range = range;
    ::SendMessage(Meter(), CPM_SETRANGE, static_cast<WPARAM>(range), 0);
    ::SendMessage(Meter(), CPM_SETPOS, 0, 0);
    PumpMessage();
}

void CStatusDialog::SetPosition(int position)
{
    ::SendMessage(Meter(), CPM_SETPOS, static_cast<WPARAM>(position), 0);
    PumpMessage();
}

void CStatusDialog::StepIt()
{
    int position = static_cast<int>(::SendMessage(Meter(), CPM_GETPOS, 0, 0));
    SetPosition(position + 1);
    PumpMessage();
}

void CStatusDialog::SetText(LPCSTR text)
{
    m_Text = text;
    SetDlgItemText(IDC_STATUS_TEXT, m_Text);
    PumpMessage();
}

BOOL CStatusDialog::EnableCancel(BOOL allowed)
{
    BOOL previous = m_CancelAllowed;
    m_CancelAllowed = allowed;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), allowed);
    return previous;
}

BOOL CStatusDialog::IsCanceled()
{
    PumpMessage();
    return m_Cancelled;
}

void CStatusDialog::OnCancel()
{
    // A click or Enter while cancelling is not allowed does nothing.
    if (!m_CancelAllowed) {
        return;
    }
    CDialog::OnCancel();
    m_Cancelled = TRUE;
}

LRESULT CStatusDialog::PumpMessage()
{
    MSG msg;
    // Handles at most one message, for any window of the thread, so other handlers can run inside
    // a progress call. Peeking without removal leaves WM_QUIT for the program's main loop.
    if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) || msg.message == WM_QUIT) {
        return 0;
    }
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
        return 0;
    }
    ::TranslateMessage(&msg);
    if (m_CancelAllowed && msg.message == WM_CHAR && msg.wParam == 13) {
        OnCancel();
    }
    return ::DispatchMessage(&msg);
}

void CStatusDialog::PostNcDestroy()
{
    // The object frees itself with its window, so it must be made with new and not be used after
    // the window is destroyed.
    delete this;
}
