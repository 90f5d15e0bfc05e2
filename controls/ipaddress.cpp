// The IP address and mask edit controls, the "IPedit" window class and the reserved
// address dialog.
#include "controls/ipaddress.h"

namespace {

constexpr UINT IDS_NOT_PROPER_IP = 4000;
constexpr UINT IDS_NOT_LEGITIMATE_MASK = 4003;
constexpr int IDC_IP_ERROR_ADDRESS = 4000;
constexpr LPCSTR kIPEditClass = "IPedit";

} // namespace

// Set by RegisterControlClass, which must therefore run before an "IPedit" window is created.
WNDPROC CIPAddress::s_EditProc = nullptr;

// Typed characters are filtered as they arrive, but the value is judged only on losing the focus.
// A bad value then comes back as one of the posted messages, whose handler explains it and returns
// the focus here.
BEGIN_MESSAGE_MAP(CIPAddress, CEdit)
    ON_MESSAGE(WM_CHAR, OnChar)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_IPFORMATERROR, OnFormatError)
    ON_MESSAGE(WM_IPRESERVEDADDRESS, OnReservedAddress)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIPMask, CIPAddress)
    ON_MESSAGE(WM_IPMASKERROR, OnMaskError)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CIPAddressExported, CIPAddress)
    ON_MESSAGE(WM_NCCREATE, OnNcCreate)
END_MESSAGE_MAP()

CString CIPAddress::Text() const
{
    CString text;
    GetWindowText(text);
    return text;
}

void CIPAddress::ParseAddress()
{
    IPTextParts parts = ParseIPText(Text());
    m_PartCount = parts.count;
    std::copy(parts.bytes, parts.bytes + 4, m_Address);
}

int CIPAddress::OnCreate(LPCREATESTRUCT cs)
{
    LimitText(15);
    ParseAddress();
    return CEdit::OnCreate(cs);
}

BOOL CIPAddress::CanAddDot()
{
    return CanAddIPDot(Text());
}

void CIPAddress::RejectChar()
{
    CWnd* parent = GetParent();
    // The parent hears of the refused character through notification code 0x8000 and can answer -1
    // to suppress the beep.
    LRESULT answer = parent ? parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0x8000),
                                                  reinterpret_cast<LPARAM>(m_hWnd))
                            : 0;
    if (answer != -1) {
        MessageBeep(static_cast<UINT>(-1));
    }
}

LRESULT CIPAddress::OnChar(WPARAM ch, LPARAM)
{
    ParseAddress();
    // Codes below 32 pass so that Backspace and the Ctrl key combinations keep working in the edit
    // control.
    if ((ch >= '0' && ch <= '9') || ch < 32 || (ch == '.' && CanAddDot())) {
        return Default();
    }
    RejectChar();
    return 0;
}

void CIPAddress::OnVScroll(UINT code, UINT, CWnd*)
{
    if (code == SB_LINEUP || code == SB_LINEDOWN) {
        SetFocus();
        SetSel(0, -1);
    }
}

void CIPAddress::OnSetFocus(CWnd* old)
{
    CEdit::OnSetFocus(old);
    SetSel(0, -1);
}

LRESULT CIPAddress::OnSetText(WPARAM, LPARAM text)
{
    LRESULT result = Default();
    // Only this exact text counts as no address and leaves the field empty. The default handling
    // runs first, so there is text to clear.
    if (text && std::strcmp(reinterpret_cast<LPCSTR>(text), "0.0.0.0") == 0) {
        ClearText();
    }
    return result;
}

void CIPAddress::ClearText()
{
    // WM_CLEAR deletes just the selection, hence the select-all before it.
    SetSel(0, -1);
    SendMessage(WM_CLEAR);
}

void CIPAddress::CheckOnKillFocus(CWnd* next, LPCSTR checkingTrace, LPCSTR otherAppTrace)
{
    // The program is one module: any window that takes the focus is one of its own.
    if (next) {
        TRACE("%s", checkingTrace);
        // The call is virtual, so a CIPMask is judged by the mask rules here.
        IsValidIPAddress(FALSE);
        return;
    }
    TRACE("%s", otherAppTrace);
    if (!IsValidIPAddress(TRUE)) {
        ClearText();
    }
}

void CIPAddress::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    CheckOnKillFocus(next, "CIPAddress::OnKillFocus - checking via IsValidIPAddress ()\n",
                     "CIPAddress::OnKillFocus - losing focus to another app\n");
}

BOOL CIPAddress::CheckValue(BOOL noMessage, bool (*isBad)(const BYTE*), UINT badMessage)
{
    if (SendMessage(EM_LINELENGTH, static_cast<WPARAM>(-1)) == 0) {
        return TRUE;
    }
    ParseAddress();
    // The count is tested first because isBad needs four parsed bytes; missing parts would read as
    // 0.
    if (m_PartCount == 4 && !isBad(m_Address)) {
        return TRUE;
    }
    if (!noMessage) {
        PostMessage(m_PartCount == 4 ? badMessage : WM_IPFORMATERROR);
    }
    return FALSE;
}

BOOL CIPAddress::IsValidIPAddress(BOOL noMessage)
{
    return CheckValue(noMessage, IsReservedIPAddress, WM_IPRESERVEDADDRESS);
}

void CIPAddress::RetryOrClear(int answer)
{
    // Taking the focus back selects the text through OnSetFocus, so after Retry typing replaces
    // it.
    SetFocus();
    if (answer == IDCANCEL) {
        ClearText();
    }
}

void CIPAddress::ExplainBadValue(UINT stringId)
{
    CString text;
    AfxFormatString1(text, stringId, Text());
    // Cancel is the default button, so pressing Enter clears the field.
    RetryOrClear(AfxMessageBox(text, MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
}

LRESULT CIPAddress::OnFormatError(WPARAM, LPARAM)
{
    ExplainBadValue(IDS_NOT_PROPER_IP);
    return 0;
}

LRESULT CIPAddress::OnReservedAddress(WPARAM, LPARAM)
{
    CIPAddressErrorDialog dialog(Text(), GetParent());
    RetryOrClear(static_cast<int>(dialog.DoModal()));
    return 0;
}

BOOL CIPMask::IsValidIPAddress(BOOL noMessage)
{
    return CheckValue(noMessage, IsBadIPMask, WM_IPMASKERROR);
}

void CIPMask::OnKillFocus(CWnd* next)
{
    // Calls CEdit directly: going through CIPAddress::OnKillFocus would run the check twice and
    // post the message twice.
    CEdit::OnKillFocus(next);
    CheckOnKillFocus(next, "CIPMask::OnKillFocus - checking via IsValidIPAddress ()\n",
                     "CIPMask::OnKillFocus - losing focus to another app\n");
}

LRESULT CIPMask::OnMaskError(WPARAM, LPARAM)
{
    ExplainBadValue(IDS_NOT_LEGITIMATE_MASK);
    return 0;
}

BOOL CIPAddress::RegisterControlClass()
{
    TRACE("entering CIPAddress::RegisterControlClass ()\n");
    WNDCLASS edit {};
    if (!::GetClassInfo(nullptr, "edit", &edit)) {
        TRACE("NOT AN EDIT CONTROL!! I'm outta here...\n");
        return FALSE;
    }
    // Stored before the test for an existing class, so it is set on the early return as well.
    s_EditProc = edit.lpfnWndProc;
    WNDCLASS existing {};
    if (::GetClassInfo(nullptr, kIPEditClass, &existing)) {
        TRACE("IPedit class is previously registered - simple setup\n");
        // A class of this name with another window procedure counts as failure.
        return existing.lpfnWndProc == &CIPAddressExported::WndProcHook;
    }
    TRACE("registering IPedit class\n");
    // Copying the whole structure keeps the style and extra window bytes the edit procedure relies
    // on.
    WNDCLASS ip = edit;
    ip.hInstance = nullptr;
    ip.lpszClassName = kIPEditClass;
    ip.lpfnWndProc = &CIPAddressExported::WndProcHook;
    return ::RegisterClass(&ip) != 0;
}

// Runs for a window's first message only: SubclassWindow replaces the window procedure, so later
// messages bypass it. The object created here belongs to the window and is deleted in
// PostNcDestroy.
LRESULT CIPAddressExported::WndProcHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TRACE("CIPAddressExported::WndProcHook - hooking the window proc\n");
    auto* control = new CIPAddressExported;
    VERIFY(control->SubclassWindow(hwnd));
    // Unhandled messages go to the edit control's own procedure, not back to this hook.
    control->m_pfnSuper = s_EditProc;
    // Passes the first message on through the newly installed procedure, so the message map sees
    // it too.
    return ::CallWindowProc(reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC)), hwnd, msg, wParam,
                            lParam);
}

LRESULT CIPAddressExported::OnNcCreate(WPARAM, LPARAM)
{
    TRACE("CIPAddressExported::OnNcCreate () - about to call CIPAddress::OnNcCreate ()\n");
    return Default();
}

BOOL CIPAddressErrorDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_IP_ERROR_ADDRESS, m_Address);
    return FALSE;
}
