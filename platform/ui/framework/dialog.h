// CDialog: a dialog from a template of the program's resources, modal (DoModal, which runs
// the core's modal loop: no idle passes) or modeless (Create; a modeless dialog that deletes
// itself does so in PostNcDestroy).
#pragma once
#include "platform/ui/framework/ddx.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    using CWnd::Create; // the window form stays callable beside the template forms
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Makes the dialog topmost without moving or sizing it.
    void SetTopmost();

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool m_bModal = false;
};

// The dialog procedure of the framework's dialogs, form views and dialog bars: it hands the
// dialog window to the object being created, which takes over its messages.
BOOL AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A dialog window for obj from the template (a child when style WS_CHILD is in the template or
// child is set), the object attached; NULL when the template is missing.
HWND AfxCreateDialogWindow(CWnd* obj, LPCSTR templateName, HWND parent, bool child);
