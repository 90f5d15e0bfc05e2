// The paged frame, its page control bar and the page view base: the page-change protocol,
// rebuilding pages from their stored contexts, sizing the frame to the page, page help.
#include "controls/pagedframe.h"

#include <memory>

// Runs the switch from one page to another in a frame whose pages are rows of a combo box. A new
// selection travels from the bar to the frame as WM_SWITCHPAGE, with the row and its stored
// context; the frame then asks the live pages to store themselves, builds the new view, destroys
// the old one and fits its own size to the new page. One number serves as combo row, index into
// m_Pages and m_CurrentPage, so rows must not move once pages are added.
IMPLEMENT_DYNAMIC(CPageControlBar, CDialogBar)
IMPLEMENT_DYNCREATE(CPagedMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNAMIC(CPageFormView, CFormView)

// ------------------------------------------------------------------ page control bar

BEGIN_MESSAGE_MAP(CPageControlBar, CDialogBar)
    // Bound to the default combo id, whatever combo the bar was created with.
    ON_CBN_SELCHANGE(IDC_PAGE_COMBO, OnPageSelChange)
END_MESSAGE_MAP()

BOOL CPageControlBar::Create(CWnd* parent, UINT templateId, UINT style, UINT childId, int comboId, int captionId,
                             LPCSTR caption)
{
    return CDialogBar::Create(parent, templateId, style, childId) && CreateControls(comboId, captionId, caption);
}

BOOL CPageControlBar::CreateControls(int comboId, int captionId, LPCSTR caption)
{
    m_ComboId = comboId;
    if (!GetComboBox()) {
        TRACE("Unable to access page combo in CPageControlBar::CreateControls()\n");
        return FALSE;
    }
    m_CaptionId = captionId;
    SetCaption(caption);
    return TRUE;
}

CComboBox* CPageControlBar::GetComboBox() const
{
    if (m_ComboId == -1) {
        return nullptr;
    }
    return static_cast<CComboBox*>(GetDlgItem(m_ComboId));
}

// The row gets its own heap copy of the context, which the bar frees in OnDestroy; the objects the
// context points to are not copied and must outlive the row. The answer serves as the page number,
// which holds only while AddString appends: a combo with CBS_SORT could insert in the middle and
// shift later rows away from their slots in m_Pages.
int CPageControlBar::AddPage(LPCSTR name, const CCreateContext* context)
{
    CComboBox* combo = GetComboBox();
    if (!combo) {
        return -1;
    }
    int row = combo->AddString(name);
    if (row < 0) {
        return -1;
    }
    if (context) {
        combo->SetItemData(row, reinterpret_cast<LPARAM>(new CCreateContext(*context)));
    }
    return row;
}

int CPageControlBar::SelectPage(int n)
{
    CComboBox* combo = GetComboBox();
    return combo ? combo->SetCurSel(n) : -1;
}

void CPageControlBar::SetCaption(LPCSTR text)
{
    m_Caption = text;
    if (m_CaptionId != 0) {
        SetDlgItemText(m_CaptionId, text);
    }
}

void CPageControlBar::OnPageSelChange()
{
    CWnd* parent = GetParent();
    CComboBox* combo = GetComboBox();
    if (!parent || !combo) {
        return;
    }
    int n = combo->GetCurSel();
    // CB_ERR is turned into 0 below, so the frame does not take -1 for the address of a context; 0
    // means there is nothing to build from.
    LPARAM data = n >= 0 ? combo->GetItemData(n) : 0;
    parent->SendMessage(WM_SWITCHPAGE, static_cast<WPARAM>(n), data == CB_ERR ? 0 : data);
}

// The combo still exists while its parent handles WM_DESTROY, so the row data can be reached here
// but not later. Each freed row is set to 0 so that its pointer cannot be used again.
void CPageControlBar::OnDestroy()
{
    if (CComboBox* combo = GetComboBox()) {
        for (int row = 0; row < combo->GetCount(); ++row) {
            LPARAM data = combo->GetItemData(row);
            if (data != 0 && data != CB_ERR) {
                delete reinterpret_cast<CCreateContext*>(data);
                combo->SetItemData(row, 0);
            }
        }
    }
    CDialogBar::OnDestroy();
}

BOOL CPageControlBar::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    // The bar's own map only: nothing is passed on to its owner from here.
    return CCmdTarget::OnCmdMsg(id, code, extra, info);
}

// ------------------------------------------------------------------ paged frame

BEGIN_MESSAGE_MAP(CPagedMDIChildWnd, CMDIChildWnd)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_QUERYPAGECHANGE, OnQueryPageChange)
    ON_MESSAGE(WM_SWITCHPAGE, OnSwitchPage)
END_MESSAGE_MAP()

CPagedMDIChildWnd::~CPagedMDIChildWnd()
{
    delete m_PageBar;
}

int CPagedMDIChildWnd::OnCreate(LPCREATESTRUCT cs)
{
    // A bar given earlier through SetControlBar is kept. Otherwise one is made before the base
    // OnCreate, which calls OnCreateClient, so that a subclass can already add its pages there. A
    // failed bar cancels the frame's creation.
    if (!m_PageBar) {
        auto bar = std::make_unique<CPageControlBar>();
        if (!bar->Create(this, m_BarTemplateId, CBRS_TOP, 10, m_ComboId, m_CaptionId, m_Caption)) {
            TRACE("Failed to create page controlbar\n");
            return -1;
        }
        m_PageBar = bar.release();
    }
    return CMDIChildWnd::OnCreate(cs);
}

BOOL CPagedMDIChildWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    TRACE("You must subclass CPagedMDIChildWnd and override OnCreateClient() to create the desired views.");
    ASSERT(FALSE);
    return FALSE;
}

CView* CPagedMDIChildWnd::CreateView(CRuntimeClass* viewClass, CCreateContext* context, UINT childId)
{
    ASSERT(viewClass != nullptr);
    if (!viewClass || !context) {
        return nullptr;
    }
    CObject* object = viewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    if (!view) {
        TRACE("Warning: Dynamic create of view type %s failed\n", viewClass->m_lpszClassName);
        delete object;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(), this, childId, context)) {
        TRACE("Warning: couldn't create view for frame\n");
        // A view whose window was begun frees itself when it goes; a form view that found
        // no window to make (no template) has not, and is freed here.
        if (view->IsKindOf(RUNTIME_CLASS(CFormView))) {
            delete view;
        }
        return nullptr;
    }
    return view;
}

int CPagedMDIChildWnd::AddBuiltPage(CCreateContext* context, LPCSTR name)
{
    if (!m_PageBar || !name) {
        return -1;
    }
    return m_PageBar->AddPage(name, context);
}

int CPagedMDIChildWnd::AddPage(CRuntimeClass* viewClass, CCreateContext* context, LPCSTR name)
{
    ASSERT(viewClass || (context && context->m_pNewViewClass));
    // Written before AddBuiltPage copies the context: OnSwitchPage later takes the class to build
    // from the row's copy.
    if (context && viewClass) {
        context->m_pNewViewClass = viewClass;
    }
    return AddBuiltPage(context, name);
}

int CPagedMDIChildWnd::AddPage(CRuntimeClass* viewClass, CCreateContext* context, UINT nameId)
{
    CString name;
    name.LoadString(nameId);
    return AddPage(viewClass, context, name);
}

// The context must already name the view's class, as none is passed here; without it the page
// cannot be rebuilt once it has been left. The view stays hidden until SetActivePage shows it.
int CPagedMDIChildWnd::AddExistingPage(CView* view, CCreateContext* context, LPCSTR name)
{
    int row = AddBuiltPage(context, name);
    if (row < 0 || !view) {
        return row;
    }
    view->ShowWindow(SW_HIDE);
    m_Pages.SetAtGrow(row, view);
    view->SetParent(this);
    return row;
}

int CPagedMDIChildWnd::AddPage(CView* view, CCreateContext* context, LPCSTR name)
{
    return AddExistingPage(view, context, name);
}

int CPagedMDIChildWnd::AddPage(CView* view, CCreateContext* context, UINT nameId)
{
    CString name;
    name.LoadString(nameId);
    return AddExistingPage(view, context, name);
}

CView* CPagedMDIChildWnd::GetPage(int n) const
{
    return static_cast<CView*>(m_Pages.GetAt(n));
}

// Leaves the current page and shows page n, whose view must already be in m_Pages. With validate,
// a page whose UpdateData fails stays current. ExchangeWithDocument is not called here: storing
// into the document belongs to the page-change query, which OnSwitchPage sends before it calls
// this with FALSE.
int CPagedMDIChildWnd::SetActivePage(int n, BOOL validate)
{
    int pages = m_PageBar && m_PageBar->GetComboBox() ? m_PageBar->GetComboBox()->GetCount() : m_Pages.GetSize();
    if (n < 0 || n >= std::max(pages, m_Pages.GetSize())) {
        ASSERT(FALSE);
        return -1;
    }
    BOOL valid = TRUE;
    if (m_CurrentPage >= 0) {
        if (CView* current = GetPage(m_CurrentPage)) {
            if (validate) {
                valid = current->UpdateData(TRUE);
            }
            if (valid) {
                // The frame and m_Pages let go of the view before its window is destroyed, because
                // a view deletes itself along with its window.
                if (GetActiveView() == current) {
                    SetActiveView(nullptr, FALSE);
                }
                m_Pages.SetAt(m_CurrentPage, nullptr);
                current->DestroyWindow();
            }
        }
    }
    if (!valid) {
        n = m_CurrentPage;
    }
    if (m_PageBar) {
        // SetCurSel sends no CBN_SELCHANGE, so this does not start another switch. After a refusal
        // n is the old page, and the combo returns to it.
        VERIFY(m_PageBar->SelectPage(n) == n);
    }
    if (valid) {
        if (CView* view = GetPage(n)) {
            view->ShowWindow(SW_SHOW);
            m_CurrentPage = n;
            SetActiveView(view, TRUE);
            return n;
        }
    }
    TRACE("Warning: page is NULL!!\n");
    return n;
}

// The old page is asked first and destroyed last, so a refusal or a failed build leaves it in
// place. With page 0 shown and row 2 chosen, page 0 stores itself, the new view goes into slot 2,
// and SetActivePage(2, FALSE) empties slot 0 and makes 2 current.
LRESULT CPagedMDIChildWnd::OnSwitchPage(WPARAM wParam, LPARAM lParam)
{
    int n = static_cast<int>(wParam);
    if (n == m_CurrentPage) {
        return n;
    }
    m_RequestedPage = n;
    if (SendMessage(WM_QUERYPAGECHANGE, 0, 0) == 0) {
        if (m_PageBar) {
            m_PageBar->SelectPage(m_CurrentPage);
        }
        return m_CurrentPage;
    }
    auto* stored = reinterpret_cast<CCreateContext*>(lParam);
    CView* view = nullptr;
    if (stored) {
        // CreateView takes a context it may change, so it gets a copy; the stored one is needed
        // again the next time this page is chosen.
        CCreateContext copy = *stored;
        view = CreateView(copy.m_pNewViewClass, &copy, AFX_IDW_PANE_FIRST);
        if (!view) {
            // The old page stays: its row is selected again.
            if (m_PageBar) {
                m_PageBar->SelectPage(m_CurrentPage);
            }
            return -1;
        }
        m_Pages.SetAtGrow(n, view);
        BeginWaitCursor();
        view->ShowWindow(SW_HIDE);
        // Sent by hand because this view is made after the frame's own initial update. It leads to
        // OnUpdate, which loads the page from the document while it is still hidden.
        view->SendMessage(WM_INITIALUPDATE, 0, 0);
    }
    int shown = SetActivePage(n, FALSE);
    if (view) {
        // Lets the new page resize the frame. SizeToPage must follow SetActivePage, since it
        // measures the active view, and it clears the flag once done.
        m_ResizePending = TRUE;
        SizeToPage();
        EndWaitCursor();
        view->ShowWindow(SW_SHOW);
        view->SetParent(this);
    }
    return shown;
}

// Slots without a built page are NULL and skipped; with no live page the answer is yes. A view
// that does not handle the message answers 0, which refuses the switch, so a page not derived from
// CPageFormView needs its own handler.
LRESULT CPagedMDIChildWnd::OnQueryPageChange(WPARAM wParam, LPARAM lParam)
{
    BOOL agreed = TRUE;
    for (int i = 0; i < m_Pages.GetSize(); ++i) {
        if (CView* page = GetPage(i)) {
            if (page->SendMessage(WM_QUERYPAGECHANGE, wParam, lParam) == 0) {
                agreed = FALSE; // every page is still asked
            }
        }
    }
    return agreed;
}

LRESULT CPagedMDIChildWnd::OnCommandHelp(WPARAM wParam, LPARAM lParam)
{
    CView* page = m_CurrentPage >= 0 ? GetPage(m_CurrentPage) : nullptr;
    if (page && page->IsKindOf(RUNTIME_CLASS(CPageFormView))) {
        // A page with template 185 (0xB9) asks for topic 0x200B9; one made by template name has id
        // 0 and gets HELP_PAGE_BASE itself.
        AfxGetApp()->WinHelp(HELP_PAGE_BASE + static_cast<CPageFormView*>(page)->GetTemplateID(), HELP_CONTEXT);
        return TRUE;
    }
    return CMDIChildWnd::OnCommandHelp(wParam, lParam);
}

BOOL CPagedMDIChildWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (m_PageBar && m_PageBar->OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    return CMDIChildWnd::OnCmdMsg(id, code, extra, info);
}

void CPagedMDIChildWnd::ActivateFrame(int cmdShow)
{
    CMDIChildWnd::ActivateFrame(cmdShow);
    SizeToPage();
}

int CPagedMDIChildWnd::GetControlBarHeight() const
{
    if (!m_PageBar || !m_PageBar->m_hWnd) {
        return 0;
    }
    CRect r;
    m_PageBar->GetClientRect(r);
    return r.Height();
}

void CPagedMDIChildWnd::SizeToPage()
{
    RecalcLayout(TRUE);
    CView* active = GetActiveView();
    if (!m_ResizePending || IsZoomed() || !active) {
        return;
    }
    BOOL maximised = FALSE;
    if (CMDIFrameWnd* mdi = GetMDIFrame()) {
        mdi->MDIGetActive(&maximised);
    }
    if (!maximised) {
        TRACE("resetting view to original client rect\n");
        CRect r = active->IsKindOf(RUNTIME_CLASS(CPageFormView)) ? static_cast<CPageFormView*>(active)->GetInitialRect()
                                                                  : CRect();
        // A 300 x 200 page under a bar 30 high needs a client area of 302 x 232. CalcWindowRect
        // adds the frame around it, and only the resulting size is used, as SWP_NOMOVE keeps the
        // position.
        r.right += 2;
        r.bottom += GetControlBarHeight() + 2;
        CalcWindowRect(r, 0); // with the border
        SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER);
    }
    m_ResizePending = FALSE;
}

// Takes ownership, so the bar must come from new; the destructor deletes it.
void CPagedMDIChildWnd::SetControlBar(CPageControlBar* bar)
{
    delete m_PageBar;
    m_PageBar = bar;
}

void CPagedMDIChildWnd::SetCaption(LPCSTR text)
{
    if (m_PageBar) {
        m_PageBar->SetCaption(text);
    }
}

// ------------------------------------------------------------------ page view

BEGIN_MESSAGE_MAP(CPageFormView, CFormView)
    ON_MESSAGE(WM_QUERYPAGECHANGE, OnQueryPageChange)
END_MESSAGE_MAP()

CPageFormView::CPageFormView(UINT templateId) : CFormView(templateId), m_TemplateId(templateId) {}

CPageFormView::CPageFormView(LPCSTR templateName) : CFormView(templateName), m_TemplateId(0) {}

BOOL CPageFormView::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                           CCreateContext* context)
{
    if (!CFormView::Create(className, title, style, rect, parent, id, context)) {
        return FALSE;
    }
    // A dialog-made window may reach its object only after WM_CREATE.
    if (m_InitialRect.IsRectEmpty()) {
        m_InitialRect = CRect(0, 0, GetTemplateSize().cx, GetTemplateSize().cy);
    }
    return TRUE;
}

int CPageFormView::OnCreate(LPCREATESTRUCT cs)
{
    m_InitialRect = CRect(0, 0, cs->cx, cs->cy);
    return CFormView::OnCreate(cs);
}

void CPageFormView::OnUpdate(CView*, LPARAM, CObject*)
{
    // Document to members, then members to controls. Edits in the controls that were not stored
    // yet are overwritten.
    ExchangeWithDocument(FALSE);
    UpdateData(FALSE);
    Invalidate(TRUE);
}

LRESULT CPageFormView::OnQueryPageChange(WPARAM, LPARAM)
{
    // The opposite way: controls to members, then members to document. The && leaves the document
    // untouched when validation fails.
    return UpdateData(TRUE) && ExchangeWithDocument(TRUE);
}

BOOL CPageFormView::EnableControl(int id, BOOL enable)
{
    CWnd* control = GetDlgItem(id);
    if (!control) {
        return FALSE;
    }
    control->EnableWindow(enable);
    return TRUE;
}

BOOL CPageFormView::HideControl(int id)
{
    CWnd* control = GetDlgItem(id);
    if (!control) {
        return FALSE;
    }
    control->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CPageFormView::LimitControlText(int id, int n)
{
    CWnd* control = GetDlgItem(id);
    if (!control) {
        return FALSE;
    }
    // The two kinds of control take their limit by different messages, chosen by the object's
    // class. A combo reached through a plain CWnd gets EM_LIMITTEXT here; LimitComboText sends the
    // combo message whatever the class.
    control->SendMessage(control->IsKindOf(RUNTIME_CLASS(CComboBox)) ? CB_LIMITTEXT : EM_LIMITTEXT,
                         static_cast<WPARAM>(n));
    return TRUE;
}

BOOL CPageFormView::LimitComboText(int id, int n)
{
    CWnd* control = GetDlgItem(id);
    if (!control) {
        return FALSE;
    }
    control->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(n));
    return TRUE;
}

LRESULT CPageFormView::GetControlSel(int id)
{
    CWnd* control = GetDlgItem(id);
    return control ? control->SendMessage(WM_USER) : 0;
}
