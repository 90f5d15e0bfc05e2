// The miniature console of the framework's tests.
#include "console.h"

namespace mini {

// The command handlers here write to this one list, and tests read from it who ran and in what
// order. It lives as long as the program, so Console clears it for each new fixture.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

int CMiniDoc::live = 0;
int CStatusDlg::live = 0;

void LoadResources()
{
    // One number ties resources together: LoadFrame(2) uses the menu, accelerators and string 2,
    // and template 3000 its menu and string. A template's string holds seven fields split by \n;
    // in a command's string the status bar text comes before the \n and the tooltip after it.
    static const char* const kText = R"(
string 2 "Mini Console"
string 57344 "Mini Console"
string 3000 "\nMini\nMini Document\nMini Files (*.mnd)\n.mnd\nMiniDocType\nMini Document"
string 3001 "\nOther\nOther Document\nOther Files (*.oth)\n.oth\nOtherType\nOther Document"
string 32774 "Gets the configuration\nGet Configuration"
string 32775 "Works for a while\nLong"
string 90 "Gr\xFC\xDF \xE9t\xE9 \x80 \xC6\xD8\xC5"
bitmap 147 ""
menu 2
  popup "&File"
    item 57600 "&New\tCtrl+N"
    item 57601 "&Open..."
    item 57602 "&Close"
    item 57603 "&Save"
    item 57604 "Save &As..."
    separator
    item 57616 "Recent File" grayed
    separator
    item 57665 "E&xit"
  end
  popup "&Actions"
    item 32774 "&Get Configuration"
    item 32775 "&Long"
    item 32799 "&Nobody"
    item 32810 "Route &0"
  end
  popup "&Window"
    item 57650 "&Cascade"
    item 57651 "&Tile"
    item 57649 "&Arrange Icons"
    separator
    item 59392 "Tool&bar"
    item 59393 "&Status Bar"
  end
end
menu 1
  popup "&File"
    item 57665 "E&xit"
  end
  popup "&Window"
    item 57650 "&Cascade"
    separator
    item 59393 "&Status Bar"
  end
end
menu 3000
  popup "&File"
    item 57602 "&Close"
    item 57603 "&Save"
  end
  popup "&Document"
    item 32801 "&Mark"
    item 32774 "&Get Configuration"
  end
  popup "&Window"
    item 57650 "&Cascade"
  end
end
accelerators 2
  key Ctrl+N 57600
end
dialog 111 0 0 200 20 style WS_CHILD
  control 124 COMBOBOX "" 4 4 100 60 style CBS_DROPDOWNLIST|WS_TABSTOP
end
dialog 201 0 0 160 60 style WS_CHILD
  control 1001 EDIT "" 4 4 60 12 style WS_TABSTOP|WS_BORDER
  control 1002 EDIT "" 4 20 60 12 style WS_TABSTOP|WS_BORDER
end
dialog 202 0 0 160 40 style WS_CHILD
  control 1003 BUTTON "Flag" 4 4 60 12 style BS_AUTOCHECKBOX|WS_TABSTOP
end
dialog 300 10 10 160 70 caption "Settings" style WS_POPUP|WS_CAPTION|DS_MODALFRAME
  control 1001 EDIT "" 4 4 60 12 style WS_TABSTOP|WS_BORDER
  control 1002 EDIT "" 4 20 60 12 style WS_TABSTOP|WS_BORDER
  control 1 BUTTON "OK" 100 4 40 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 100 20 40 14 style WS_TABSTOP
end
dialog 301 10 10 120 40 caption "Working" style WS_POPUP|WS_CAPTION
  control 2 BUTTON "Cancel" 40 20 40 14 style WS_TABSTOP
end
)";
    std::string error;
    ASSERT_TRUE(ktw::LoadResourceText(nullptr, kText, &error)) << error;
}

// ---- the document ----

IMPLEMENT_DYNCREATE(CMiniDoc, CDocument)
BEGIN_MESSAGE_MAP(CMiniDoc, CDocument)
    ON_COMMAND(ID_GET, OnGet)
    ON_UPDATE_COMMAND_UI(ID_GET, OnUpdateGet)
    ON_COMMAND(ID_MARK, OnMark)
    ON_COMMAND_RANGE(ID_ROUTE_FIRST, ID_ROUTE_FIRST + 1, OnRoute)
END_MESSAGE_MAP()

void CMiniDoc::OnRoute(UINT) { Log().push_back("document"); }

void CMiniDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(number);
        // Throws after the number has gone into the archive, so a test meets a save that fails
        // midway.
        if (failSave) {
            AfxThrowFileException(CFileException::diskFull, GetPathName());
        }
        ar << name << static_cast<LONG>(flag);
    } else {
        // Loading has to read in the order of storing: number, name, flag. Both numbers pass
        // through LONG, the type they were stored as.
        LONG n = 0, f = 0;
        ar >> n >> name >> f;
        number = static_cast<int>(n);
        flag = static_cast<int>(f);
    }
}

BOOL CMiniDoc::CanCloseFrame(CFrameWnd* frame)
{
    // The page shown stores its fields first, so that their edits are asked about.
    if (frame->IsKindOf(RUNTIME_CLASS(CPagedFrame)) && !static_cast<CPagedFrame*>(frame)->StorePage()) {
        return FALSE;
    }
    return CDocument::CanCloseFrame(frame);
}

IMPLEMENT_DYNCREATE(COtherDoc, CDocument)

// ---- pages ----

IMPLEMENT_DYNAMIC(CPageView, CFormView)
BEGIN_MESSAGE_MAP(CPageView, CFormView)
    ON_COMMAND_RANGE(ID_ROUTE_FIRST, ID_ROUTE_FIRST, OnRoute)
END_MESSAGE_MAP()

void CPageView::OnRoute(UINT) { Log().push_back("view"); }

void CPageView::OnUpdate(CView*, LPARAM, CObject*)
{
    // Document to members first, then members to controls; the other way round the controls would
    // show the old values.
    Exchange(FALSE);
    ++loads;
    UpdateData(FALSE);
}

BOOL CPageView::Store()
{
    // The way back in two steps: UpdateData checks the controls and fills the members, and only
    // then does Exchange touch the document. A refused field leaves the document as it was.
    if (!UpdateData(TRUE)) {
        return FALSE;
    }
    Exchange(TRUE);
    return TRUE;
}

IMPLEMENT_DYNCREATE(CPageOne, CPageView)

void CPageOne::Exchange(BOOL toDocument)
{
    CMiniDoc* d = Doc();
    if (toDocument) {
        // The comparison comes before the assignment, so storing an unchanged page, as on a page
        // switch, does not mark the document modified.
        if (d->number != number || d->name != name) {
            d->SetModifiedFlag(TRUE);
        }
        d->number = number;
        d->name = name;
    } else {
        number = d->number;
        name = d->name;
    }
}

void CPageOne::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NUMBER, number);
    // A check belongs right after the transfer of its field, because a failure puts the focus on
    // the control handled last. 1 and 999 pass, 0 and 1000 do not.
    DDV_MinMaxInt(dx, number, 1, 999);
    DDX_Text(dx, IDC_NAME, name);
    DDV_MaxChars(dx, name, 8);
}

IMPLEMENT_DYNCREATE(CPageTwo, CPageView)

void CPageTwo::Exchange(BOOL toDocument)
{
    if (toDocument) {
        if (Doc()->flag != flag) {
            Doc()->SetModifiedFlag(TRUE);
        }
        Doc()->flag = flag;
    } else {
        flag = Doc()->flag;
    }
}

void CPageTwo::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, IDC_FLAG, flag); }

// ---- frames ----

IMPLEMENT_DYNCREATE(CPagedFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CPagedFrame, CMDIChildWnd)
    ON_COMMAND_RANGE(ID_ROUTE_FIRST, ID_ROUTE_FIRST + 3, OnRoute)
END_MESSAGE_MAP()

void CPagedFrame::OnRoute(UINT) { Log().push_back("child frame"); }

BOOL CPagedFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (!bar.Create(this, 111, CBRS_TOP, 10)) {
        return FALSE;
    }
    auto* combo = static_cast<CComboBox*>(bar.GetDlgItem(IDC_PAGES));
    combo->AddString("General");
    combo->AddString("Options");
    combo->SetCurSel(0);
    // A copy, because SwitchTo builds later views from it after the caller's context is gone.
    context_ = *context;
    return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
}

// The bar's selection change reaches the frame through the bar's owner route.
BOOL CPagedFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info)
{
    if (id == IDC_PAGES && code == CBN_SELCHANGE) {
        // With info set the framework only asks whether a handler exists, so nothing may run.
        if (!info) {
            OnPageChange();
        }
        return TRUE;
    }
    return CMDIChildWnd::OnCmdMsg(id, code, extra, info);
}

void CPagedFrame::OnPageChange()
{
    auto* combo = static_cast<CComboBox*>(bar.GetDlgItem(IDC_PAGES));
    if (!SwitchTo(combo->GetCurSel())) {
        // The combo box already shows the new choice, so a refused switch puts it back. Setting
        // the selection from code sends no CBN_SELCHANGE, so this does not call itself again.
        combo->SetCurSel(page);
    }
}

BOOL CPagedFrame::SwitchTo(int n)
{
    if (n == page) {
        return TRUE;
    }
    if (!StorePage()) {
        return FALSE;
    }
    CView* old = GetActiveView();
    CCreateContext c = context_;
    c.m_pNewViewClass = n == 0 ? RUNTIME_CLASS(CPageOne) : RUNTIME_CLASS(CPageTwo);
    c.m_pCurrentDoc = old->GetDocument();
    CDocument* doc = c.m_pCurrentDoc;
    // A document with m_bAutoDelete set deletes itself when its last view goes. The flag stays off
    // until the new view is attached, then gets its earlier value back.
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE; // the document outlives its page
    SetActiveView(nullptr, FALSE);
    // DestroyWindow also deletes the view object, so the frame lets go of it first and the
    // document was taken from it earlier.
    old->DestroyWindow();
    auto* v = static_cast<CView*>(CreateView(&c, AFX_IDW_PANE_FIRST));
    doc->m_bAutoDelete = autoDelete;
    v->SendMessage(WM_INITIALUPDATE);
    SetActiveView(v);
    RecalcLayout();
    page = n;
    return TRUE;
}

IMPLEMENT_DYNCREATE(CPlainView, CView)

BEGIN_MESSAGE_MAP(CMiniTemplate, CMultiDocTemplate)
    ON_COMMAND_RANGE(ID_ROUTE_FIRST, ID_ROUTE_FIRST + 2, OnRoute)
END_MESSAGE_MAP()

void CMiniTemplate::OnRoute(UINT) { Log().push_back("template"); }

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_COMMAND(ID_LONG, OnLong)
    ON_COMMAND_RANGE(ID_ROUTE_FIRST, ID_ROUTE_FIRST + 4, OnRoute)
    ON_MESSAGE(WM_POSTED, OnPosted)
END_MESSAGE_MAP()

void CMainFrame::OnRoute(UINT) { Log().push_back("main frame"); }

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CMDIFrameWnd::OnCreate(cs) == -1) {
        return -1;
    }
    // The counts 6 and 4 passed below must match these arrays. The separator that opens the
    // indicators makes the pane for messages.
    static const UINT kButtons[] = { ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_GET, ID_NOBODY };
    static const UINT kIndicators[] = { ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL };
    if (!toolBar.Create(this) || !toolBar.LoadBitmap(147) || !toolBar.SetButtons(kButtons, 6)) {
        TRACE("Failed to create toolbar\n");
        return -1;
    }
    if (!statusBar.Create(this) || !statusBar.SetIndicators(kIndicators, 4)) {
        TRACE("Failed to create status bar\n");
        return -1;
    }
    fullMenu.LoadMenu(2);
    reducedMenu.LoadMenu(1);
    return 0;
}

void CMainFrame::SetMenuMode(BOOL full)
{
    CMenu& m = full ? fullMenu : reducedMenu;
    MDISetMenu(&m, CMenu::FromHandle(FindWindowMenu(m)));
    DrawMenuBar();
}

void CMainFrame::OnLong()
{
    // A long operation with a modeless progress window that pumps the queue.
    ++longRuns;
    // Each OnIdle pass adds an entry to idleCounts, so an unchanged size shows that this inner
    // pump ran no idle work.
    auto& idle = static_cast<CMiniApp*>(AfxGetApp())->idleCounts;
    std::size_t idleBefore = idle.size();
    Log().push_back("long begins");
    MSG msg;
    // Runs until the queue is empty, so messages that were waiting are handled between the two log
    // entries. PreTranslateMessage goes first to give accelerators their chance.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxGetApp()->PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Log().push_back(idle.size() == idleBefore ? "long ends" : "long ends after idle passes");
}

LRESULT CMainFrame::OnPosted(WPARAM wParam, LPARAM)
{
    Log().push_back("posted " + std::to_string(wParam));
    return 0;
}

// ---- dialogs ----

void CSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_NUMBER, number);
    DDV_MinMaxInt(dx, number, 1, 999);
    DDX_Text(dx, IDC_NAME, name);
    DDV_MaxChars(dx, name, 8);
}

// ---- the application ----

BEGIN_MESSAGE_MAP(CMiniApp, CWinApp)
    ON_COMMAND_RANGE(ID_ROUTE_FIRST, ID_ROUTE_FIRST + 5, OnRoute)
    ON_COMMAND(ID_MODAL, OnModal)
END_MESSAGE_MAP()

void CMiniApp::OnRoute(UINT) { Log().push_back("application"); }

void CMiniApp::OnModal()
{
    CSettingsDlg dlg;
    modalResult = static_cast<int>(dlg.DoModal());
}

BOOL CMiniApp::InitInstance()
{
    m_pszProfileName = "mini.ini";
    // Reads the recent file list, up to 4 names, from the profile named just above, so the name
    // must be set first.
    LoadStdProfileSettings(4);
    miniTemplate = new CMiniTemplate(3000, RUNTIME_CLASS(CMiniDoc), RUNTIME_CLASS(CPagedFrame), RUNTIME_CLASS(CPageOne));
    AddDocTemplate(miniTemplate);
    otherTemplate = new CMultiDocTemplate(3001, RUNTIME_CLASS(COtherDoc), RUNTIME_CLASS(CMDIChildWnd),
                                          RUNTIME_CLASS(CPlainView));
    AddDocTemplate(otherTemplate);
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    return TRUE;
}

// The console's idle shape: the framework's work on the first pass only, then the poll;
// more idle time on every pass.
BOOL CMiniApp::OnIdle(LONG count)
{
    idleCounts.push_back(count);
    if (count == 0) {
        CWinApp::OnIdle(0);
    }
    return TRUE;
}

// ---- fixture ----

Console::Console() : driver([](const std::string& m) { ADD_FAILURE() << m; })
{
    Log().clear();
    // The resources must be in place before InitInstance, whose templates and frame look them up.
    LoadResources();
    EXPECT_TRUE(app.InitInstance());
}

Console::~Console()
{
    if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd) {
        app.CloseAllDocuments(TRUE);
        if (app.m_pMainWnd) {
            app.m_pMainWnd->DestroyWindow();
        }
    }
    MSG m;
    // Throws away what is left in the queue, a quit message included, so that it does not reach
    // the next test.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

CMiniDoc* Console::NewMini() { return static_cast<CMiniDoc*>(app.miniTemplate->OpenDocumentFile(nullptr)); }

std::string Console::OpenPopup(int index)
{
    HMENU bar = ::GetMenu(Main()->m_hWnd);
    HMENU popup = ::GetSubMenu(bar, index);
    // Has the update handlers run as if the user had opened the popup; only then are the states
    // below current. The high word 0 says it is not the system menu.
    Main()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, 0));
    std::string out;
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        UINT id = ::GetMenuItemID(popup, i);
        if (id == 0) {
            continue;
        }
        UINT state = ::GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        // An enabled, checked 59393 gives "59393+v " and a grayed 57616 gives "57616- ";
        // separators have ID 0 and were left out above.
        out += std::to_string(id) + ((state & MF_GRAYED) ? "-" : "+") + ((state & MF_CHECKED) ? "v " : " ");
    }
    return out;
}

// The ranges that start at ID_ROUTE_FIRST grow by one at each stop: view, document, template,
// child frame, main frame, application. So the offset picks who answers: offset 2 passes the view
// (0) and the document (0 to 1) and logs "template". An empty result means that nothing was
// logged.
std::string Console::Route(UINT id)
{
    Log().clear();
    Command(id);
    return Log().empty() ? "" : Log().back();
}

} // namespace mini
