// Views: CView (a window showing a document; the print path's overrides) and CFormView (a
// view made from a dialog template, with data exchange).
#pragma once
#include "platform/ui/framework/document.h"

struct CPrintInfo {
    PRINTDLG m_pd {};
    UINT m_nCurPage = 1;
    BOOL m_bContinuePrinting = TRUE;
    CString m_strPageDesc;
    UINT GetMinPage() const { return m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pd.nMaxPage; }
    void SetMaxPage(UINT n) { m_pd.nMaxPage = static_cast<WORD>(n); }
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
    DECLARE_MESSAGE_MAP()
public:
    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
    virtual void OnDraw(HDC) {}
    // The print path: prepare (the print dialog), begin, one call per page, end.
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(HDC, CPrintInfo*) {}
    virtual void OnPrint(HDC dc, CPrintInfo*) { OnDraw(dc); }
    virtual void OnEndPrinting(HDC, CPrintInfo*) {}
    BOOL DoPreparePrinting(CPrintInfo* info);
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;

    CDocument* m_pDocument = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void PostNcDestroy() override { delete this; }
    void OnFilePrint();
    friend class CDocument;
    friend class CFrameWnd;
    LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
};

class CFormView : public CView {
    DECLARE_DYNAMIC(CFormView)
    DECLARE_MESSAGE_MAP()
public:
    explicit CFormView(UINT templateId) : m_lpszTemplateName(MAKEINTRESOURCE(templateId)), m_nIDHelp(templateId) {}
    explicit CFormView(LPCSTR templateName) : m_lpszTemplateName(templateName) {}
    // Makes the view from its template (a subclass may choose m_lpszTemplateName here first).
    // Without the template no window is made and the view stays the caller's to free.
    BOOL Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    // The exchange runs once, through OnUpdate.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    // Sizes the parent frame so that its client area fits the template.
    void ResizeParentToFit(BOOL shrinkOnly = TRUE);
    CSize GetTemplateSize() const { return m_sizeTemplate; }

    LPCSTR m_lpszTemplateName;
    UINT m_nIDHelp = 0;

protected:
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    virtual BOOL OnInitDialog() { return FALSE; }
    CSize m_sizeTemplate;
};
