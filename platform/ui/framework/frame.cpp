// Frame windows, the MDI frame with its client and window menu, and MDI child frames.
#include "platform/ui/framework/frame.h"

#include "platform/ui/framework/app.h"
#include "platform/ui/framework/bars.h"
#include "platform/ui/framework/view.h"
#include "platform/ui/core/dropfiles.h"

#include <algorithm>

#ifndef VK_CAPITAL
// Fallbacks for a platform header that lacks these three lock keys; OnUpdateKeyIndicator passes
// them to GetKeyState.
#define VK_CAPITAL 0x14
#endif
#ifndef VK_NUMLOCK
#define VK_NUMLOCK 0x90
#endif
#ifndef VK_SCROLL
#define VK_SCROLL 0x91
#endif

// Child number i in m_children has menu command 0xFF00 + i. OnInitMenuPopup skips ids from here
// up, and RefreshWindowMenu deletes them, so no ordinary command may use this range.
constexpr UINT kFirstMDIChildCmd = 0xFF00; // the window list's items
// FindWindowMenu recognises a window menu by finding an id in this inclusive range, not by the
// menu's text.
constexpr UINT kWindowCmdFirst = 57648;    // the Window commands a window menu holds
constexpr UINT kWindowCmdLast = 57663;
// Added to a frame's resource id to make its help context: resource 128 (0x80) gives 0x20080.
constexpr DWORD kHelpContextBase = 0x20000;

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_NEXT_PANE, OnUpdatePane)
    ON_UPDATE_COMMAND_UI(ID_PREV_PANE, OnUpdatePane)
    ON_COMMAND(ID_NEXT_PANE, OnNextPane)
    ON_COMMAND(ID_PREV_PANE, OnNextPane)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateMessage)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_DROPFILES, OnDropFiles)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_CASCADE, OnCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnTile)
    ON_COMMAND(ID_WINDOW_ARRANGE, OnArrange)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

namespace {
// Registers the class on first use and finds it registered on later calls. Its procedure is
// DefWindowProc, so the client window does no MDI work itself: activation, the child list, the
// window menu and maximised sizes are all kept by CMDIFrameWnd and CMDIChildWnd.
LPCSTR MDIClientClass()
{
    WNDCLASS wc {};
    if (!GetClassInfo(nullptr, "AfxMDIClient", &wc)) {
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "AfxMDIClient";
        RegisterClass(&wc);
    }
    return "AfxMDIClient";
}

// Resource strings may hold several fields parted by newlines; the first is the window title or
// status text. "Open a file\nOpen" gives "Open a file", and a string without a newline comes back
// whole.
CString FirstField(UINT id)
{
    CString s;
    s.LoadString(id);
    int nl = s.Find('\n');
    return nl >= 0 ? s.Left(nl) : s;
}
} // namespace

CFrameWnd::~CFrameWnd()
{
    // A menu attached to a window is destroyed by the system along with that window. The default
    // menu is freed here only when it is not attached, as when an MDI child's menu has taken its
    // place; freeing an attached one would destroy it twice.
    if (m_hMenuDefault && IsMenu(m_hMenuDefault) && (!m_hWnd || ::GetMenu(m_hWnd) != m_hMenuDefault)) {
        ::DestroyMenu(m_hMenuDefault);
    }
}

// One resource id names the title string, the menu, the accelerators and the help context. Menu
// and accelerators are optional: a frame without them is still created. The context travels as the
// creation parameter and reaches OnCreateClient through OnCreate.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    m_strTitle = FirstField(resourceId);
    if (ktw::FindMenu(nullptr, MAKEINTRESOURCE(resourceId))) {
        m_hMenuDefault = ::LoadMenu(nullptr, MAKEINTRESOURCE(resourceId));
    }
    if (ktw::FindAccelerators(nullptr, MAKEINTRESOURCE(resourceId))) {
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(resourceId));
    }
    m_bAddToTitle = (style & FWS_ADDTOTITLE) != 0;
    // This bit is a framework flag, remembered in m_bAddToTitle, and must not reach window
    // creation as a style.
    style &= ~static_cast<DWORD>(FWS_ADDTOTITLE);
    return CreateEx(0, AfxWndClassName(), m_strTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    AfxSafeHwnd(parent), m_hMenuDefault, context);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    // The creation parameter is cast without a check, so whoever creates a frame window must pass
    // a CCreateContext or null there.
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (!OnCreateClient(cs, context)) {
        TRACE("Failed to create client pane/view for frame.\n");
        // Returning -1 from WM_CREATE makes the window creation fail, so LoadFrame reports the
        // failure to its caller.
        return -1;
    }
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    // A frame without a view class is valid: it simply has no pane, and creation goes on.
    if (context && context->m_pNewViewClass) {
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CObject* o = context && context->m_pNewViewClass ? context->m_pNewViewClass->CreateObject() : nullptr;
    // The class comes from run-time data, so the object is checked before the static_cast below. A
    // null object also lands here, and deleting null does nothing.
    if (!o || !o->IsKindOf(RUNTIME_CLASS(CWnd))) {
        TRACE("Warning: Dynamic create of view type %s failed\n",
              context && context->m_pNewViewClass ? context->m_pNewViewClass->m_lpszClassName : "(none)");
        delete o;
        return nullptr;
    }
    auto* view = static_cast<CWnd*>(o);
    // A view whose window was begun frees itself when it goes; a form view that found no
    // template made no window and is freed here.
    bool form = view->IsKindOf(RUNTIME_CLASS(CFormView));
    // The view starts with an empty rectangle; RecalcLayout, called at the end of OnCreate, gives
    // it its real size. It must have the id AFX_IDW_PANE_FIRST for LayoutClient to find it.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, id, context)) {
        TRACE("Warning: couldn't create view for frame\n");
        if (form) {
            delete view;
        }
        return nullptr;
    }
    return view;
}

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // A bar is listed once however often it is added. List order matters: RecalcLayout hands out
    // space in that order.
    if (!m_listControlBars.Find(bar)) {
        m_listControlBars.AddTail(bar);
    }
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    if (POSITION pos = m_listControlBars.Find(bar)) {
        m_listControlBars.RemoveAt(pos);
    }
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* b = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        // Bars without a window are passed over, since they have no control id to compare. Bar ids
        // double as the ids of their View menu commands.
        if (b->m_hWnd && static_cast<UINT>(b->GetDlgCtrlID()) == id) {
            return b;
        }
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL)
{
    if (bar && bar->m_hWnd) {
        // SW_SHOWNA shows the bar without activating it, so the focus stays where it was. The
        // layout must follow at once, to give the bar room or hand its room back to the client.
        bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
        RecalcLayout();
    }
}

int CFrameWnd::GetBarsHeight() const
{
    int h = 0;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* b = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (b->m_hWnd && (b->GetStyle() & WS_VISIBLE)) {
            h += b->GetBarHeight();
        }
    }
    return h;
}

// Each visible bar cuts a full-width strip off the remaining area, and the client gets the rest.
// With an 800 by 600 frame, a 28 high top bar and a 20 high bottom bar, the client runs from y =
// 28 to y = 580. Hidden bars take no room.
void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd) {
        return;
    }
    RECT area {};
    ::GetClientRect(m_hWnd, &area);
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* b = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (!b->m_hWnd || !(b->GetStyle() & WS_VISIBLE)) {
            continue;
        }
        int h = b->GetBarHeight();
        // Only the bottom alignment is told apart; a bar with any other alignment goes to the top.
        if (b->m_dwStyle & CBRS_ALIGN_BOTTOM) {
            b->MoveWindow(area.left, area.bottom - h, area.right - area.left, h);
            area.bottom -= h;
        } else {
            b->MoveWindow(area.left, area.top, area.right - area.left, h);
            area.top += h;
        }
    }
    // Virtual step: a plain frame moves its view pane here, an MDI frame its client window.
    LayoutClient(area);
}

void CFrameWnd::LayoutClient(const RECT& area)
{
    if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
        ::MoveWindow(pane, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    }
}

void CFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A minimised frame has no useful client size, so the layout is kept until it is restored.
    if (type != SIZE_MINIMIZED) {
        RecalcLayout();
    }
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old) {
        return;
    }
    // The new view is stored before either view is told, so a handler that asks the frame for the
    // active view already gets the new one. The old view is told first.
    m_pViewActive = view;
    if (notify) {
        if (old) {
            old->OnActivateView(FALSE, view, old);
        }
        if (view) {
            view->OnActivateView(TRUE, view, old);
        }
    }
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

// Call once the frame and its views exist. It picks the first pane as active view if none is set,
// lets the views do their first update, and only then shows the frame, so that it does not appear
// with unprepared views.
void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    if (!m_pViewActive) {
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST); pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
            // No notification yet: the view hears of its activation below, after WM_INITIALUPDATE.
            SetActiveView(static_cast<CView*>(pane), FALSE);
        }
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, FALSE);
    if (makeVisible) {
        ActivateFrame();
        if (m_pViewActive) {
            // SetActiveView would return early here because the view is already the active one, so
            // the view is told directly.
            m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
        }
    }
    (void)doc;
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
    ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    // The title is converted inside the argument list so that a temporary string from GetTitle
    // would live until the call returns. Keeping the pointer in a local variable could leave it
    // dangling.
    UpdateFrameTitleForDocument(addToTitle && m_bAddToTitle && doc ? LPCSTR(doc->GetTitle()) : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR docName)
{
    CString title = m_strTitle;
    if (docName && *docName) {
        // Frame title "App" and document "a.txt" give "App - a.txt"; with an empty frame title the
        // document name stands alone.
        title = title.IsEmpty() ? CString(docName) : title + " - " + docName;
    }
    CString now;
    GetWindowText(now);
    // This runs on every idle update, so the text is set only when it differs, which avoids
    // repainting the caption each time.
    if (now != title) {
        SetWindowText(title);
    }
}

// Commands go to the active view first, then to this frame's own message map, then to the
// application; the first to handle one ends the search. Update requests from CCmdUI take the same
// way.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    if (CWnd::OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, info);
}

// True while a handler is itself pumping messages. Commands, closing, menu updates and session end
// all check it, because they could destroy or change objects that handler still uses.
BOOL CFrameWnd::IsBusy() const { return ktw::InMessagePump(); }

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam means a notification from a control window; those still pass while busy.
    if (lParam == 0 && IsBusy()) {
        // A menu, accelerator or toolbar command while a handler pumps: it would act on
        // what the handler under way still uses.
        TRACE("Warning: command %u refused while busy\n", static_cast<unsigned>(LOWORD(wParam)));
        MessageBeep(0);
        // TRUE marks the command as handled, so nothing further down the route acts on it.
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Only key-down messages can match an accelerator. A match makes TranslateAccelerator send
    // WM_COMMAND to this frame, so shortcuts pass the busy check in OnCommand too.
    if (m_hAccelTable && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
        return TranslateAccelerator(m_hWnd, m_hAccelTable, msg);
    }
    return FALSE;
}

void CFrameWnd::OnClose()
{
    if (IsBusy()) {
        MessageBeep(0);
        return;
    }
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // The user can still cancel here; nothing has been closed yet. Saving must come before
        // CloseAllDocuments.
        if (!app->SaveAllModified()) {
            return;
        }
        app->CloseAllDocuments(FALSE);
        if (!IsWindow(m_hWnd)) {
            return;
        }
        DestroyWindow();
        return;
    }
    CDocument* doc = GetActiveDocument();
    // The document may refuse, for instance when the user cancels saving, and then the frame stays
    // open.
    if (doc && !doc->CanCloseFrame(this)) {
        return;
    }
    if (doc) {
        // The last frame of the document closes the document (and the frame with it).
        POSITION pos = doc->GetFirstViewPosition();
        // Looks for a view of the document in another frame. Two views in this same frame do not
        // count as another, and a view without a parent frame is ignored.
        bool other = false;
        while (pos) {
            CFrameWnd* f = doc->GetNextView(pos)->GetParentFrame();
            other |= f && f != this;
        }
        if (!other) {
            doc->PreCloseFrame(this);
            doc->OnCloseDocument();
            return;
        }
    }
    // Reached when there is no document, or when another frame still shows it: only this window
    // goes.
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Cleared before the base handler runs, so later code does not find a main window that is
        // being destroyed. Posting the quit message ends the application's message loop.
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    CWnd::OnDestroy();
}

BOOL CFrameWnd::OnQueryEndSession()
{
    if (IsBusy()) {
        // FALSE refuses the end of the session: documents cannot be saved properly while a handler
        // is still at work on them.
        return FALSE;
    }
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        return app->SaveAllModified();
    }
    return TRUE;
}

void CFrameWnd::OnEndSession(BOOL ending)
{
    CWinApp* app = AfxGetApp();
    // Documents are closed only if the session really ends; another program may have refused after
    // OnQueryEndSession had already saved.
    if (ending && app && app->m_pMainWnd == this) {
        app->CloseAllDocuments(TRUE);
    }
}

// Brings each command's enabled state and check mark up to date just before the menu opens. The
// system menu is left to Windows.
void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu)
{
    if (sysMenu || !popup) {
        return;
    }
    HMENU h = popup->m_hMenu;
    bool busy = IsBusy();
    for (UINT i = 0; i < static_cast<UINT>(::GetMenuItemCount(h)); ++i) {
        UINT id = ::GetMenuItemID(h, static_cast<int>(i));
        // GetMenuItemID gives 0 for a separator and 0xFFFFFFFF for an item that opens a submenu.
        if (id == 0 || id == 0xFFFFFFFFu || id >= kFirstMDIChildCmd) {
            continue; // separators, popups and the window list
        }
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = i;
        ui.m_hMenu = h;
        if (busy) {
            // While busy everything is greyed without asking the handlers, matching OnCommand,
            // which would refuse the command anyway.
            ui.Enable(FALSE);
        } else {
            ui.DoUpdate(this, TRUE);
        }
    }
}

void CFrameWnd::OnSetFocus(CWnd* old)
{
    // The frame has no use for the keyboard itself, so the focus is passed on to the active view
    // if that has a window.
    if (m_pViewActive && m_pViewActive->m_hWnd) {
        m_pViewActive->SetFocus();
    } else {
        CWnd::OnSetFocus(old);
    }
}

BOOL CFrameWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_MENUSELECT) {
        UINT flags = HIWORD(wParam);
        // Windows sends flags 0xFFFF with a null menu handle when the menu closes; the status line
        // then returns to its idle text.
        if (flags == 0xFFFF && lParam == 0) {
            SetMessageText(AFX_IDS_IDLEMESSAGE);
        } else if (!(flags & (MF_POPUP | MF_SEPARATOR))) {
            SetMessageText(LOWORD(wParam));
        }
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wParam, lParam, result);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* b = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (b->m_hWnd && (b->GetStyle() & WS_VISIBLE)) {
            b->OnUpdateCmdUI(this, !IsBusy());
        }
    }
    OnUpdateFrameTitle(TRUE);
}

LRESULT CFrameWnd::OnIdleUpdateMessage(WPARAM, LPARAM)
{
    OnIdleUpdateCmdUI();
    return 0;
}

void CFrameWnd::SetMessageText(LPCSTR text)
{
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* b = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        // Only status bars can show text; the message goes into pane 0 of each one.
        if (b->IsKindOf(RUNTIME_CLASS(CStatusBar))) {
            static_cast<CStatusBar*>(b)->SetPaneText(0, text);
        }
    }
    // A frame without a status bar of its own, typically an MDI child, hands the text to the main
    // frame. The test against this stops the main frame from calling itself endlessly.
    if (auto* top = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); top && top != this && !GetControlBar(AFX_IDW_STATUS_BAR)) {
        top->SetMessageText(text);
    }
}

void CFrameWnd::SetMessageText(UINT id)
{
    CString s = FirstField(id);
    SetMessageText(s);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam is a pointer to the text itself; otherwise wParam is a string resource id.
    if (lParam) {
        SetMessageText(reinterpret_cast<LPCSTR>(lParam));
    } else {
        SetMessageText(static_cast<UINT>(wParam));
    }
    return 0;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui)
{
    CControlBar* b = GetControlBar(ui->m_nID);
    if (!b) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(TRUE);
    ui->SetCheck((b->GetStyle() & WS_VISIBLE) ? 1 : 0);
}

void CFrameWnd::OnBarCheck(UINT id)
{
    if (CControlBar* b = GetControlBar(id)) {
        // Toggles the bar: a visible one is hidden and a hidden one shown.
        ShowControlBar(b, !(b->GetStyle() & WS_VISIBLE), FALSE);
    }
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui)
{
    int vk = ui->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : ui->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
    // The low bit of GetKeyState is the lock state and the high bit means the key is held down;
    // either lights the indicator.
    ui->Enable((GetKeyState(vk) & 0x8001) != 0);
}

void CFrameWnd::OnUpdatePane(CCmdUI* ui) { ui->Enable(FALSE); } // no split panes here

void CFrameWnd::OnHelp()
{
    // Help for the frame is tried first through WM_COMMANDHELP; the index is opened only if that
    // message returns zero.
    if (!SendMessage(WM_COMMANDHELP) && AfxGetApp()) {
        AfxGetApp()->WinHelp(0, HELP_INDEX);
    }
}

void CFrameWnd::OnContextHelp()
{
    if (AfxGetApp()) {
        AfxGetApp()->WinHelp(kHelpContextBase + m_nIDHelp, HELP_CONTEXT);
    }
}

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam)
{
    if (!AfxGetApp()) {
        return FALSE;
    }
    // A nonzero lParam is taken as a ready help context; without one, the frame's own resource id
    // supplies it.
    DWORD context = lParam ? static_cast<DWORD>(lParam) : kHelpContextBase + m_nIDHelp;
    AfxGetApp()->WinHelp(context, HELP_CONTEXT);
    return TRUE;
}

LRESULT CFrameWnd::OnDropFiles(WPARAM wParam, LPARAM)
{
    auto drop = reinterpret_cast<HDROP>(wParam);
    ::SetActiveWindow(m_hWnd);
    UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> files;
    for (UINT i = 0; i < count; ++i) {
        // The first query returns the length without the terminator, so the buffer handed to the
        // second is one larger. That extra byte is the string's own terminator: a 12 character
        // path needs 13 bytes.
        std::string name(::DragQueryFile(drop, i, nullptr, 0), '\0');
        ::DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        files.push_back(name);
    }
    ::DragFinish(drop);
    CWinApp* app = AfxGetApp();
    // The names have been copied out and the drop handle released before any document is opened,
    // so opening, which may take long or show dialogs, does not depend on the handle.
    for (const std::string& f : files) {
        if (app) {
            app->OpenDocumentFile(f.c_str());
        }
    }
    return 0;
}

// ---- MDI frame ----------------------------------------------------------------------------------

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    m_hWndMDIClient = ::CreateWindowEx(0, MDIClientClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                       m_hWnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(AFX_IDW_MDICLIENT)),
                                       nullptr, nullptr);
    if (!m_hWndMDIClient) {
        // FALSE makes CFrameWnd::OnCreate fail, so an MDI frame does not exist without its client
        // window.
        return FALSE;
    }
    m_hWindowMenu = FindWindowMenu(::GetMenu(m_hWnd));
    return TRUE;
}

void CMDIFrameWnd::LayoutClient(const RECT& area)
{
    if (m_hWndMDIClient) {
        ::MoveWindow(m_hWndMDIClient, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        // A maximised child does not follow its parent's size by itself, so it is stretched to the
        // new client area here.
        for (CMDIChildWnd* c : m_children) {
            if (c->IsZoomed()) {
                c->MoveWindow(0, 0, area.right - area.left, area.bottom - area.top);
            }
        }
    }
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximised) const
{
    if (maximised) {
        *maximised = m_pActiveChild && m_pActiveChild->IsZoomed();
    }
    return m_pActiveChild;
}

// With no child active the MDI frame counts as the active frame itself, so the result is not null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() { return m_pActiveChild ? static_cast<CFrameWnd*>(m_pActiveChild) : this; }

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    return m_pActiveChild ? m_pActiveChild->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

// The central switch between children: it updates m_pActiveChild, notifies the old and new child,
// and swaps menu and title. Null is allowed and means no active child.
void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    auto* c = static_cast<CMDIChildWnd*>(child);
    // Only the pointer is compared before the object is used, so a window that is not a listed
    // child is ignored without being read.
    if (c && std::find(m_children.begin(), m_children.end(), c) == m_children.end()) {
        return;
    }
    CMDIChildWnd* old = m_pActiveChild;
    if (old == c) {
        return;
    }
    // Set before anything is notified. Raising or focusing the child can lead back here through
    // WM_SETFOCUS, and that inner call then finds the child already active and returns.
    m_pActiveChild = c;
    if (old) {
        old->OnMDIActivate(FALSE, c, old);
    }
    if (c) {
        ::BringWindowToTop(c->m_hWnd);
        c->OnMDIActivate(TRUE, c, old);
    }
    // The active child's template menu, or the frame's own.
    HMENU menu = c && c->m_hMenuShared ? c->m_hMenuShared : m_hMenuDefault;
    // MDISetMenu rebuilds the window list itself. If the menu stays the same, only the list needs
    // refreshing, to move the check mark.
    if (menu && ::GetMenu(m_hWnd) != menu) {
        MDISetMenu(menu, nullptr);
    } else {
        RefreshWindowMenu();
    }
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::MDINext()
{
    if (m_children.size() < 2 || !m_pActiveChild) {
        return;
    }
    // The active child is always in m_children, since MDIActivate accepts no other and
    // ChildDestroyed clears it, so the iterator can be advanced. After the last child the search
    // wraps to the first.
    auto it = std::find(m_children.begin(), m_children.end(), m_pActiveChild);
    ++it;
    MDIActivate(it == m_children.end() ? m_children.front() : *it);
}

void CMDIFrameWnd::MDICascade()
{
    RECT client {};
    ::GetClientRect(m_hWndMDIClient, &client);
    // Each window gets three quarters of the client and is shifted by 24 pixels from the one
    // before. In an 800 by 600 client the third is 600 by 450 at (48, 48).
    int cx = client.right * 3 / 4, cy = client.bottom * 3 / 4;
    int n = 0;
    for (CMDIChildWnd* c : m_children) {
        if (c->IsIconic() || !c->IsWindowVisible()) {
            continue;
        }
        if (c->IsZoomed()) {
            // A maximised window must be restored first, or it would keep its maximised state at
            // the new size.
            c->ShowWindow(SW_RESTORE);
        }
        c->MoveWindow(24 * n, 24 * n, cx, cy);
        ++n;
    }
    // Moving does not change which child is active, so that child is raised again over the others.
    if (m_pActiveChild) {
        ::BringWindowToTop(m_pActiveChild->m_hWnd);
    }
}

void CMDIFrameWnd::MDITile()
{
    std::vector<CMDIChildWnd*> shown;
    for (CMDIChildWnd* c : m_children) {
        if (!c->IsIconic() && c->IsWindowVisible()) {
            shown.push_back(c);
        }
    }
    // Also guards the division by the number of windows below.
    if (shown.empty()) {
        return;
    }
    RECT client {};
    ::GetClientRect(m_hWndMDIClient, &client);
    // Full-width rows from top to bottom: three windows in a 600 high client are 200 high each, at
    // y = 0, 200 and 400. Iconic and hidden children get no row.
    int h = client.bottom / static_cast<int>(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]->IsZoomed()) {
            shown[i]->ShowWindow(SW_RESTORE);
        }
        shown[i]->MoveWindow(0, h * static_cast<int>(i), client.right, h);
    }
}

// Puts iconic children in one row along the bottom edge, each 160 wide and 40 high; the third
// starts at x = 320.
void CMDIFrameWnd::MDIIconArrange()
{
    RECT client {};
    ::GetClientRect(m_hWndMDIClient, &client);
    int x = 0;
    for (CMDIChildWnd* c : m_children) {
        if (c->IsIconic()) {
            c->MoveWindow(x, client.bottom - 40, 160, 40);
            x += 160;
        }
    }
}

HMENU CMDIFrameWnd::FindWindowMenu(HMENU menu)
{
    if (!menu) {
        return nullptr;
    }
    // Searches from the right, since the Window menu usually stands near the end, and returns the
    // first submenu holding a Window command. Nested submenus are not searched; null means no
    // window list is kept.
    for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (!sub) {
            continue;
        }
        for (int j = 0; j < ::GetMenuItemCount(sub); ++j) {
            UINT id = ::GetMenuItemID(sub, j);
            if (id >= kWindowCmdFirst && id <= kWindowCmdLast) {
                return sub;
            }
        }
    }
    return nullptr;
}

// Swaps the menu bar and moves the window list to the new menu. With a null menu the bar stays and
// only the window menu is chosen anew. Returns the earlier menu, which is not destroyed, because
// template menus are shared between children.
HMENU CMDIFrameWnd::MDISetMenu(HMENU menu, HMENU windowMenu)
{
    HMENU old = ::GetMenu(m_hWnd);
    if (menu) {
        // The window list leaves the old menu.
        HMENU keep = m_hWindowMenu;
        m_hWindowMenu = FindWindowMenu(old);
        std::vector<CMDIChildWnd*> none;
        // With the child list emptied for a moment, RefreshWindowMenu only removes the old entries
        // and adds none. The second swap puts the children back.
        std::swap(none, m_children);
        RefreshWindowMenu();
        std::swap(none, m_children);
        m_hWindowMenu = keep;
        ::SetMenu(m_hWnd, menu);
    }
    // Without an explicit window menu, the one in the menu bar now attached is looked up.
    m_hWindowMenu = windowMenu ? windowMenu : FindWindowMenu(::GetMenu(m_hWnd));
    RefreshWindowMenu();
    ::DrawMenuBar(m_hWnd);
    return old;
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* menu, CMenu* windowMenu)
{
    return CMenu::FromHandle(MDISetMenu(menu ? menu->m_hMenu : nullptr, windowMenu ? windowMenu->m_hMenu : nullptr));
}

// Rebuilds the list from m_children: old entries go first, then a separator and up to nine
// children are appended. Call it whenever a child is added, removed, renamed or activated.
void CMDIFrameWnd::RefreshWindowMenu()
{
    HMENU m = m_hWindowMenu;
    if (!m || !IsMenu(m)) {
        return;
    }
    // Off with the old list and its separator.
    for (int i = ::GetMenuItemCount(m) - 1; i >= 0; --i) {
        // Walks backwards so that deleting an item does not shift those still to be visited. A
        // separator goes only if it has become the last item: with three commands, a separator and
        // two children, positions 5 and 4 are deleted, then the separator at 3.
        UINT id = ::GetMenuItemID(m, i);
        if (id >= kFirstMDIChildCmd && id != 0xFFFFFFFFu) {
            ::DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
            if (i > 0 && (::GetMenuState(m, static_cast<UINT>(i - 1), MF_BYPOSITION) & MF_SEPARATOR) &&
                (i - 1 == ::GetMenuItemCount(m) - 1)) {
                ::DeleteMenu(m, static_cast<UINT>(i - 1), MF_BYPOSITION);
                --i;
            }
        }
    }
    int n = 0;
    for (CMDIChildWnd* c : m_children) {
        // The list stops at nine because the mnemonics are the single digits 1 to 9. OnCommand
        // accepts the same nine ids.
        if (n == 9) {
            break;
        }
        if (n == 0) {
            ::AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        }
        CString title;
        c->GetWindowText(title);
        CString text;
        text.Format("&%d %s", n + 1, LPCSTR(title));
        ::AppendMenu(m, MF_STRING | (c == m_pActiveChild ? MF_CHECKED : 0), kFirstMDIChildCmd + static_cast<UINT>(n), text);
        ++n;
    }
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    if (lParam == 0 && id >= kFirstMDIChildCmd && id < kFirstMDIChildCmd + 9) {
        if (IsBusy()) {
            MessageBeep(0);
            return TRUE;
        }
        // The position in m_children is the id less the base: 0xFF02 is index 2, shown as item 3.
        // This relies on the list being rebuilt after each change to m_children.
        std::size_t i = id - kFirstMDIChildCmd;
        if (i < m_children.size()) {
            CMDIChildWnd* c = m_children[i];
            if (c->IsIconic()) {
                c->ShowWindow(SW_RESTORE);
            }
            MDIActivate(c);
        }
        // Ids of the window list are used up here even if no child matches, and do not enter the
        // command route.
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* ui) { ui->Enable(!m_children.empty()); }

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (m_pActiveChild) {
        // The child's OnCmdMsg also asks this frame and the application, so nothing is called here
        // after it; doing so would offer a command twice.
        return m_pActiveChild->OnCmdMsg(id, code, extra, info); // its route goes on through this frame
    }
    return CFrameWnd::OnCmdMsg(id, code, extra, info);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    // The active child's shortcuts come before the frame's own. The command is sent to the MDI
    // frame, not the child, and finds the child again through OnCmdMsg.
    if (m_pActiveChild && m_pActiveChild->m_hAccelTable && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)
        && TranslateAccelerator(m_hWnd, m_pActiveChild->m_hAccelTable, msg)) {
        return TRUE;
    }
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    UpdateFrameTitleForDocument(addToTitle && m_bAddToTitle && doc ? LPCSTR(doc->GetTitle()) : nullptr);
}

void CMDIFrameWnd::ChildCreated(CMDIChildWnd* child)
{
    // Children stay in creation order, and the window menu, MDINext, cascade and tile all follow
    // it.
    m_children.push_back(child);
    RefreshWindowMenu();
}

void CMDIFrameWnd::ChildDestroyed(CMDIChildWnd* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        return;
    }
    m_children.erase(it);
    if (m_pActiveChild == child) {
        // Cleared before the next child is activated, so MDIActivate sees no old child and does
        // not notify the one being destroyed.
        m_pActiveChild = nullptr;
        // The child made last among the others takes over (the top of the z-order).
        CMDIChildWnd* next = m_children.empty() ? nullptr : m_children.back();
        if (next) {
            MDIActivate(next);
        } else {
            // The last child is gone, so the frame's own menu returns in place of the template's.
            if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) {
                MDISetMenu(m_hMenuDefault, nullptr);
            }
            OnUpdateFrameTitle(TRUE);
        }
    }
    // Needed even when an inactive child goes, since the numbers of those after it move up.
    RefreshWindowMenu();
}

// ---- MDI child ------------------------------------------------------------------------------------

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    // A parent that is not an MDI frame is not an error: the application's main window is tried
    // next, and only without an MDI client does loading fail.
    m_pMDIFrame = parent && parent->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(parent) : nullptr;
    if (!m_pMDIFrame && AfxGetMainWnd() && AfxGetMainWnd()->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) {
        m_pMDIFrame = static_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    }
    if (!m_pMDIFrame || !m_pMDIFrame->m_hWndMDIClient) {
        TRACE("Warning: no MDI frame for the child frame\n");
        return FALSE;
    }
    m_nIDHelp = resourceId;
    CDocTemplate* t = context ? context->m_pNewDocTemplate : nullptr;
    if (t && t->m_hMenuShared) {
        // Menu and accelerators belong to the document template and are shared by its children, so
        // they are borrowed here and not loaded for each child.
        m_hMenuShared = t->m_hMenuShared;
        m_hAccelTable = t->m_hAccelTable;
    }
    m_strTitle = FirstField(resourceId);
    m_bAddToTitle = (style & FWS_ADDTOTITLE) != 0;
    RECT client {};
    ::GetClientRect(m_pMDIFrame->m_hWndMDIClient, &client);
    // New children step down and right by 24 pixels and start again after eight: with 8 children
    // open, the ninth is placed at (0, 0).
    int n = static_cast<int>(m_pMDIFrame->m_children.size()) % 8;
    style &= ~static_cast<DWORD>(FWS_ADDTOTITLE);
    // The child is created hidden; ActivateFrame shows it later, once its view has been updated.
    style = (style | WS_CHILD | WS_CLIPSIBLINGS) & ~(WS_POPUP | WS_VISIBLE);
    UINT id = kFirstMDIChildCmd + static_cast<UINT>(m_pMDIFrame->m_children.size());
    // Three quarters of the client, but at least 200 by 150, so a small or minimised frame still
    // gives a usable child.
    return CreateEx(0, AfxWndClassName(), m_strTitle, style, 24 * n, 24 * n, std::max<LONG>(client.right * 3 / 4, 200),
                    std::max<LONG>(client.bottom * 3 / 4, 150), m_pMDIFrame->m_hWndMDIClient,
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), context);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (m_pMDIFrame) {
        // Registered before the base class creates the view, so the frame already knows this child
        // while the view is being set up.
        m_pMDIFrame->ChildCreated(this);
    }
    return CFrameWnd::OnCreate(cs);
}

void CMDIChildWnd::OnDestroy()
{
    CFrameWnd::OnDestroy();
    if (m_pMDIFrame) {
        // Runs last, because it may activate another child and change the frame's menu and title.
        m_pMDIFrame->ChildDestroyed(this);
    }
}

void CMDIChildWnd::OnClose() { CFrameWnd::OnClose(); }

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    BOOL maximised = FALSE;
    CMDIChildWnd* active = m_pMDIFrame ? m_pMDIFrame->MDIGetActive(&maximised) : nullptr;
    if (cmdShow == -1) {
        // A newly activated child takes over the maximised state of the one active before. If this
        // child is itself the active one, plain SW_SHOW keeps its present state.
        cmdShow = maximised && active != this ? SW_SHOWMAXIMIZED : SW_SHOW;
    }
    ShowWindow(cmdShow);
    if (m_pMDIFrame) {
        m_pMDIFrame->MDIActivate(this);
    }
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd*, CWnd*)
{
    // Only activation is passed to the view; deactivation does nothing here.
    if (activate && m_pViewActive) {
        m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
    }
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    // A child shows the document title alone, where CFrameWnd would join it to the frame title.
    CString title = addToTitle && m_bAddToTitle && doc ? doc->GetTitle() : m_strTitle;
    CString now;
    GetWindowText(now);
    if (now != title) {
        SetWindowText(title);
        // Both the window list and the main caption show this title, so they are brought up to
        // date with it, but only after a real change.
        if (m_pMDIFrame) {
            m_pMDIFrame->RefreshWindowMenu();
            m_pMDIFrame->OnUpdateFrameTitle(TRUE);
        }
    }
}

BOOL CMDIChildWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A click or focus change inside an inactive child makes it the active one. The message then
    // still goes on to the base class, which hands the focus to the view.
    if (msg == WM_SETFOCUS && m_pMDIFrame && m_pMDIFrame->MDIGetActive() != this) {
        m_pMDIFrame->MDIActivate(this);
    }
    if (msg == WM_SIZE && wParam == SIZE_MAXIMIZED && m_pMDIFrame) {
        RECT client {};
        ::GetClientRect(m_pMDIFrame->m_hWndMDIClient, &client);
        RECT now {};
        ::GetWindowRect(m_hWnd, &now);
        // The window rectangle is in screen coordinates, so only sizes are compared. A wrong size
        // is corrected by a move, which brings a new size message; this one is dropped so that the
        // views are not laid out for the wrong size.
        if (now.right - now.left != client.right || now.bottom - now.top != client.bottom) {
            MoveWindow(0, 0, client.right, client.bottom);
            return TRUE;
        }
    }
    return CFrameWnd::OnWndMsg(msg, wParam, lParam, result);
}

BOOL CMDIChildWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    if (CWnd::OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    // The call names CWnd on purpose. CMDIFrameWnd::OnCmdMsg would send the command back to the
    // active child and so recurse without end.
    if (m_pMDIFrame && m_pMDIFrame->CWnd::OnCmdMsg(id, code, extra, info)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, info);
}
