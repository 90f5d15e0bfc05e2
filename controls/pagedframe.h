// Paged MDI child frames: a frame whose pages (form views) are chosen in a combo box on
// a dialog bar along its top. Only the current page exists as a window; a page that is
// left stores itself into the document and is destroyed, a page that is chosen is built
// anew from the creation context kept with its combo row and loads from the document.
#pragma once
#include "platform/ui/framework/framework.h"

// The frame's own messages.
constexpr UINT WM_SWITCHPAGE = WM_USER + 100;      // wParam page, lParam stored context; answers the page shown, -1
constexpr UINT WM_QUERYPAGECHANGE = WM_USER + 150; // answers non-zero to agree

constexpr UINT IDD_PAGE_CONTROL_BAR = 111;
constexpr int IDC_PAGE_COMBO = 124;
constexpr DWORD HELP_PAGE_BASE = 0x20000; // help context of a page: this plus its template id

class CPageControlBar : public CDialogBar {
    DECLARE_DYNAMIC(CPageControlBar)
    DECLARE_MESSAGE_MAP()
public:
    CPageControlBar() = default;
    ~CPageControlBar() override = default;

    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT childId, int comboId, int captionId, LPCSTR caption);
    BOOL CreateControls(int comboId, int captionId, LPCSTR caption);
    // Adds a row; with a context the bar keeps a copy of it as the row's data. Answers the
    // row, -1 without a combo or when the combo refuses.
    int AddPage(LPCSTR name, const CCreateContext* context);
    int AddString(LPCSTR name) { return AddPage(name, nullptr); }
    int SelectPage(int n);
    void SetCaption(LPCSTR text);
    CComboBox* GetComboBox() const;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

protected:
    void OnPageSelChange();
    void OnDestroy() override;

private:
    int m_ComboId = -1;
    int m_CaptionId = 0;
    CString m_Caption;
};

class CPagedMDIChildWnd : public CMDIChildWnd {
    DECLARE_DYNCREATE(CPagedMDIChildWnd)
    DECLARE_MESSAGE_MAP()
public:
    CPagedMDIChildWnd() = default;
    ~CPagedMDIChildWnd() override;

    // Builds a view of the class as a child of the frame, attached to the context's
    // document; NULL without a context or when it cannot be made.
    virtual CView* CreateView(CRuntimeClass* viewClass, CCreateContext* context, UINT childId = AFX_IDW_PANE_FIRST);
    virtual void SizeToPage();

    // A page built when shown: the class (or, for NULL, the context's) is written into the
    // caller's context, and the row keeps a copy. Answers the page number, -1.
    int AddPage(CRuntimeClass* viewClass, CCreateContext* context, LPCSTR name);
    int AddPage(CRuntimeClass* viewClass, CCreateContext* context, UINT nameId);
    // A page that exists already (the first one), rebuilt later from the context given.
    int AddPage(CView* view, CCreateContext* context, LPCSTR name);
    int AddPage(CView* view, CCreateContext* context, UINT nameId);

    // Answers the page now current (the old one when it refused); -1 for a bad number.
    int SetActivePage(int n, BOOL validate);
    int GetCurrentPage() const { return m_CurrentPage; }
    CView* GetPage(int n) const;
    int GetControlBarHeight() const;
    CPageControlBar* GetPageControlBar() const { return m_PageBar; }
    void SetControlBar(CPageControlBar* bar);
    void SetCaption(LPCSTR text);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    void ActivateFrame(int cmdShow = -1) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    LRESULT OnSwitchPage(WPARAM page, LPARAM context);
    LRESULT OnQueryPageChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

    int m_CurrentPage = -1;
    int m_RequestedPage = -1;
    UINT m_BarTemplateId = IDD_PAGE_CONTROL_BAR;
    CPageControlBar* m_PageBar = nullptr;
    int m_ComboId = IDC_PAGE_COMBO;
    CObArray m_Pages;
    int m_CaptionId = 0;
    CString m_Caption;
    BOOL m_ResizePending = TRUE;

private:
    int AddBuiltPage(CCreateContext* context, LPCSTR name);
    int AddExistingPage(CView* view, CCreateContext* context, LPCSTR name);
};

class CPageFormView : public CFormView {
    DECLARE_DYNAMIC(CPageFormView)
    DECLARE_MESSAGE_MAP()
public:
    explicit CPageFormView(UINT templateId);
    explicit CPageFormView(LPCSTR templateName);

    // TRUE moves the page's members into the document, FALSE loads them from it; FALSE
    // when storing refuses the page change or the close.
    virtual BOOL ExchangeWithDocument(BOOL toDocument) = 0;

    // The window gets its template's size; that size is the page's initial rectangle.
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;

    UINT GetTemplateID() const { return m_TemplateId; }
    CRect GetInitialRect() const { return m_InitialRect; }

    // By control id; each does nothing (0) without such a control.
    BOOL EnableControl(int id, BOOL enable);
    BOOL HideControl(int id);
    BOOL LimitControlText(int id, int n);
    BOOL LimitComboText(int id, int n);
    LRESULT GetControlSel(int id);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    LRESULT OnQueryPageChange(WPARAM wParam, LPARAM lParam);

    UINT m_TemplateId;
    CRect m_InitialRect;
};
