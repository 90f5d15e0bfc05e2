// Modal and modeless dialogs of the framework.
#include "platform/ui/framework/dialog.h"

#include "platform/ui/framework/app.h"

// Connects dialog windows built from templates to CDialog objects. The object waits in
// g_dialogCreating until the new window's first message reaches AfxDlgProc, which subclasses the
// window so that later messages run through the object. WM_INITDIALOG leads to OnInitDialog and
// fills the controls; OK saves them back through UpdateData and closes on success. Modal and
// modeless dialogs share this path and differ in how EndDialog closes them.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

namespace {
CWnd* g_dialogCreating = nullptr;
} // namespace

BOOL AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (CWnd::FromHandlePermanent(hwnd) || !g_dialogCreating) {
        return FALSE; // the object runs the messages; this is the dialog manager's default
    }
    CWnd* obj = g_dialogCreating;
    // Cleared before the object handles anything, so that a dialog created from within its
    // handlers does not find this object still waiting.
    g_dialogCreating = nullptr;
    obj->SubclassWindow(hwnd);
    // This message was already on its way when the window was subclassed, so it is passed to the
    // object by hand; without that OnInitDialog would not run. An earlier first message just
    // triggers the subclassing.
    if (msg == WM_INITDIALOG) {
        LRESULT r = AfxCallWndProc(obj, hwnd, msg, wParam, lParam);
        return static_cast<BOOL>(r);
    }
    return FALSE;
}

HWND AfxCreateDialogWindow(CWnd* obj, LPCSTR templateName, HWND parent, bool child)
{
    const ktw::DialogTemplate* t = ktw::FindDialog(nullptr, templateName);
    if (!t) {
        TRACE("Error: dialog template not found\n");
        return nullptr;
    }
    // The styles are changed on a copy, because the template that was found is shared by later
    // dialogs.
    ktw::DialogTemplate copy = *t;
    if (child) {
        copy.style = (copy.style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | DS_MODALFRAME | WS_SYSMENU)) | WS_CHILD;
    }
    g_dialogCreating = obj;
    HWND h = CreateDialogIndirectParam(nullptr, &copy, parent, AfxDlgProc, 0);
    g_dialogCreating = nullptr;
    // Covers a window whose creation did not bring the waiting object to AfxDlgProc, so the caller
    // still gets an attached one.
    if (h && obj->m_hWnd != h) {
        obj->SubclassWindow(h);
    }
    return h;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_pParentWnd(parent)
{
    m_nIDHelp = templateId;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

// Gives the value passed to EndDialog, or -1 when the template is missing. Without a parent, the
// main window, if there is one, becomes the owner.
INT_PTR CDialog::DoModal()
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    const ktw::DialogTemplate* t = ktw::FindDialog(nullptr, m_lpszTemplateName);
    if (!t) {
        TRACE("Error: dialog template not found\n");
        return -1;
    }
    // Set before the window exists, since even OnInitDialog may call EndDialog, which chooses its
    // way of closing by this flag.
    m_bModal = true;
    g_dialogCreating = this;
    INT_PTR r = DialogBoxIndirectParam(nullptr, t, owner, AfxDlgProc, 0);
    g_dialogCreating = nullptr;
    m_bModal = false;
    // Drops a handle that outlived the modal loop, so the object can be shown again.
    if (m_hWnd) {
        Detach();
    }
    return r;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    m_lpszTemplateName = templateName;
    m_pParentWnd = parent;
    HWND owner = parent ? parent->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    return AfxCreateDialogWindow(this, templateName, owner, false) != nullptr;
}

void CDialog::EndDialog(int result)
{
    if (m_bModal) {
        ::EndDialog(m_hWnd, result);
    } else {
        // A modeless dialog is merely hidden: the window and object remain, and result is not
        // kept.
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog()
{
    // Copies members to controls, so a derived class should set its members before calling this
    // version.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) {
        return; // the field's message was shown; the dialog stays
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::SetTopmost() { ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The message maps go first, so a handler mapped to IDOK or IDCANCEL replaces the default OnOK
    // or OnCancel call below.
    if (CWnd::OnCommand(wParam, lParam)) {
        return TRUE;
    }
    UINT id = LOWORD(wParam);
    // An accelerator arrives with 1 in the high word and lParam 0, so the second test lets it
    // through as well as button clicks.
    if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        if (id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The result of OnInitDialog goes back to the dialog manager: TRUE lets it set the default
    // focus, FALSE keeps the focus the handler chose.
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

LRESULT CDialog::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // For a subclassed dialog, the window's previous procedure supplies the default handling,
    // including the dialog keys and default button; DefDlgProc does so when there is none.
    return m_pfnSuper ? ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wParam, lParam) : DefDlgProc(m_hWnd, msg, wParam, lParam);
}
