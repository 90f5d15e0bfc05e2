// Views and form views.
#include "platform/ui/framework/view.h"

#include "platform/ui/core/printing.h"
#include "platform/ui/framework/app.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/frame.h"

#include <algorithm>

// Ties a window to a document, prints it, and can make such a window from a dialog template. A
// view joins its document during creation, through the creation context, and leaves it once the
// base class has handled the destruction. Commands try the view's message map first and the
// document second. A form view replaces creation, default processing and refresh, so updating it
// means loading its controls from the object's data.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFormView, CView)
END_MESSAGE_MAP()

BOOL CView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   CCreateContext* context)
{
    return CWnd::Create(className, title, style, rect, parent, id, context);
}

int CView::OnCreate(LPCREATESTRUCT cs)
{
    // The base goes first: -1 refuses the window, and the document must not then list this view.
    if (CWnd::OnCreate(cs) == -1) {
        return -1;
    }
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc) {
        context->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

void CView::OnDestroy()
{
    // The frame lets go of its active view now, or it would keep a pointer to an object about to
    // be deleted.
    if (CFrameWnd* f = GetParentFrame(); f && f->GetActiveView() == this) {
        f->SetActiveView(nullptr, FALSE);
    }
    CWnd::OnDestroy();
    if (m_pDocument) {
        m_pDocument->RemoveView(this); // may close an auto-delete document
    }
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

// No sender and no hint: the first update reaches an overridden OnUpdate as a full refresh.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activated, CView*)
{
    // A view in a hidden frame takes no focus: the keys would go nowhere a person can see.
    if (activate && activated == this && m_hWnd && ::IsWindowVisible(m_hWnd) && !::IsChild(m_hWnd, ::GetFocus())) {
        ::SetFocus(m_hWnd);
    }
}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (CWnd::OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra, info);
}

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

BOOL CView::DoPreparePrinting(CPrintInfo* info)
{
    info->m_pd.lStructSize = sizeof(PRINTDLG);
    info->m_pd.hwndOwner = AfxSafeHwnd(AfxGetMainWnd());
    // PD_RETURNDC makes the dialog hand back the printer context that OnFilePrint prints on and
    // deletes.
    info->m_pd.Flags |= PD_RETURNDC | PD_NOSELECTION;
    // Zero means no override has set a range yet. The 0xFFFF put here also tells OnFilePrint later
    // that the page count is unknown.
    if (info->m_pd.nMaxPage == 0) {
        info->m_pd.nMinPage = info->m_pd.nFromPage = 1;
        info->m_pd.nMaxPage = info->m_pd.nToPage = 0xFFFF;
    }
    return ::PrintDlg(&info->m_pd);
}

// The print loop: the dialog, then one document of the view's pages on the context it gave,
// each page started and ended around OnPrint; a page that fails abandons the document.
void CView::OnFilePrint()
{
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) {
        return;
    }
    HDC dc = info.m_pd.hDC;
    if (!dc) {
        return;
    }
    // Runs before the last page is worked out, so an override can still call SetMaxPage with the
    // context at hand.
    OnBeginPrinting(dc, &info);
    CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
    DOCINFO doc { sizeof(DOCINFO), title, nullptr };
    bool ok = ::StartDoc(dc, &doc) > 0;
    // Pages 2 to 5 asked for with a maximum of 4 print 2, 3 and 4.
    const UINT last = std::min<UINT>(info.m_pd.nToPage, info.GetMaxPage()); // the view may have counted its pages
    for (info.m_nCurPage = info.m_pd.nFromPage; ok && info.m_bContinuePrinting && info.m_nCurPage <= last;
         ++info.m_nCurPage) {
        ok = ::StartPage(dc) > 0;
        if (ok) {
            OnPrint(dc, &info);
            ok = ::EndPage(dc) > 0;
        }
        if (info.GetMaxPage() == 0xFFFF) {
            break; // one page unless the view said how many
        }
    }
    if (ok) {
        ::EndDoc(dc);
    } else {
        ::AbortDoc(dc);
    }
    OnEndPrinting(dc, &info);
    DeleteDC(dc);
}

// ---- form views -------------------------------------------------------------------------------

BOOL CFormView::Create(LPCSTR, LPCSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context)
{
    HWND h = AfxCreateDialogWindow(this, m_lpszTemplateName, AfxSafeHwnd(parent), true);
    if (!h) {
        return FALSE; // no window was begun: the view stays its caller's to free
    }
    RECT r {};
    ::GetWindowRect(h, &r);
    // Measured before the window is moved below, so ResizeParentToFit later works from the
    // template's own size.
    m_sizeTemplate = CSize(r.right - r.left, r.bottom - r.top);
    ::SetWindowLongPtr(h, GWLP_ID, static_cast<LONG_PTR>(id));
    // The caller's style is added to the template's, but WS_VISIBLE is held back until the view is
    // placed and has joined its document.
    DWORD s = static_cast<DWORD>(::GetWindowLongPtr(h, GWL_STYLE));
    ::SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>((s & ~WS_VISIBLE) | (style & ~WS_VISIBLE) | WS_CHILD));
    if (rect.right > rect.left) {
        ::MoveWindow(h, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    } else {
        ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // AfxCreateDialogWindow was not given the context, so the view joins its document here and not
    // through OnCreate.
    if (context && context->m_pCurrentDoc) {
        context->m_pCurrentDoc->AddView(this);
    }
    if (style & WS_VISIBLE) {
        ::ShowWindow(h, SW_SHOWNOACTIVATE);
    }
    return TRUE;
}

BOOL CFormView::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CView::OnWndMsg(msg, wParam, lParam, result);
}

LRESULT CFormView::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_pfnSuper ? ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wParam, lParam) : DefDlgProc(m_hWnd, msg, wParam, lParam);
}

void CFormView::OnInitialUpdate() { CView::OnInitialUpdate(); }

// Writes the data to the controls instead of repainting, so edits not yet saved are overwritten.
void CFormView::OnUpdate(CView*, LPARAM, CObject*) { UpdateData(FALSE); }

void CFormView::ResizeParentToFit(BOOL shrinkOnly)
{
    CFrameWnd* f = GetParentFrame();
    if (!f || f->IsZoomed()) {
        return;
    }
    RECT client {};
    f->GetClientRect(&client);
    int cx = m_sizeTemplate.cx, cy = m_sizeTemplate.cy + f->GetBarsHeight();
    if (shrinkOnly) {
        // A 400 by 300 template under 40 of bars wants 400 by 340; with a client area of 500 by
        // 320 this makes it 400 by 320.
        cx = std::min<int>(cx, client.right);
        cy = std::min<int>(cy, client.bottom);
    }
    CRect want(0, 0, cx, cy);
    f->CalcWindowRect(&want);
    f->SetWindowPos(nullptr, 0, 0, want.Width(), want.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
