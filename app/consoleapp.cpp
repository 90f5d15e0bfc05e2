/*
 * Starts the console, keeps it running and takes it down. InitInstance loads resources, finds the
 * INI file, starts the network, registers the document templates and then creates the main window
 * and its first documents; later steps depend on earlier ones. After that OnIdle drives the work:
 * it measures system resources, switches the main frame between its full and reduced menus, and
 * polls the network through the device list document. The network flags, the idle switch and the
 * resource monitor pointer are the state these paths share. ExitInstance releases what start-up
 * created outside the framework's own lists.
 */
#include "app/consoleapp.h"

#include "app/aboutbox.h"
#include "app/gridevents.h"
#include "app/preferenceswindow.h"
#include "app/resourcestatus.h"
#include "app/shared/resources.h"
#include "bindery/binderydlg.h"
#include "controls/resources.h"
#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistlink.h"
#include "devicelist/devicelistview.h"
#include "devices/config/lists/resources.h"
#include "devices/config/qd/resources.h"
#include "devices/config/qd2/qd2configdoc.h"
#include "devices/config/qd2/qd2configframe.h"
#include "devices/config/qd2/qd2generalview.h"
#include "devices/config/qd2/resources.h"
#include "devices/core/devicetemplate.h"
#include "devices/core/resources.h"
#include "devices/routers/routerfamilies.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"
#include "userlist/settings.h"
#include "userlist/userlistdoc.h"
#include "userlist/userlistwnd.h"

DWORD (*CKTWApp::StartNetwork)() = InitNetworkAndBindery;
const char* CKTWApp::GridControlClass = "SpreadSheet";

namespace {

// The document templates File New and File Open offer, in this order.
struct FileTemplate {
    UINT resource;
    CRuntimeClass* (*doc)();
    CRuntimeClass* (*frame)();
    CRuntimeClass* (*view)();
    WORD kind;
};
// The two configuration entries share their classes and differ only in resource and kind.
// InitInstance calls the functions as it walks the table, so the classes are not fetched during
// static initialization.
const FileTemplate kFileTemplates[] = {
    {IDR_USERLIST, [] { return RUNTIME_CLASS(CKTWUserListDoc); }, [] { return RUNTIME_CLASS(CUserListFrame); },
     [] { return RUNTIME_CLASS(CKTWUserListView); }, 1},
    {IDR_K490_001_CONFIG, [] { return RUNTIME_CLASS(CQD2ConfigDocument); },
     [] { return RUNTIME_CLASS(CQD2ConfigFrame); }, [] { return RUNTIME_CLASS(CQD2GeneralView); }, 2},
    {IDR_K490_002_CONFIG, [] { return RUNTIME_CLASS(CQD2ConfigDocument); },
     [] { return RUNTIME_CLASS(CQD2ConfigFrame); }, [] { return RUNTIME_CLASS(CQD2GeneralView); }, 1},
};

CKTWApp* App() { return static_cast<CKTWApp*>(AfxGetApp()); }
} // namespace

// ---- the main window ----

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_COMMAND(ID_BINDERY, OnBindery)
ON_COMMAND(ID_DOWNLOAD, OnDownload)
ON_UPDATE_COMMAND_UI(ID_DOWNLOAD, OnUpdateDisable)
ON_UPDATE_COMMAND_UI(ID_RESTART, OnUpdateDisable)
ON_UPDATE_COMMAND_UI(ID_SET_ADMIN_PASSWORD, OnUpdateDisable)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, OnUpdateFileSaveAs)
ON_UPDATE_COMMAND_UI(ID_BINDERY, OnUpdateBindery)
END_MESSAGE_MAP()

CMainFrame::~CMainFrame()
{
    // Both are still null if OnCreate failed early, and delete accepts that.
    delete fullMenu_;
    delete reducedMenu_;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    // A result of -1 makes window creation fail, so LoadFrame fails and InitInstance stops.
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    // The buttons take their images from the toolbar bitmap in this order, and separators use
    // none. The count of 17 given to SetButtons includes the separators and must follow the table.
    static const UINT kButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR,
                                    ID_GET_CONFIGURATION, ID_SET_CONFIGURATION, ID_SET_DATE_TIME, ID_SEPARATOR,
                                    ID_GET_USER_LIST, ID_SET_USER_LIST, ID_SEPARATOR,
                                    ID_GET_INFO, ID_ROUTING_TABLE, ID_ACTIVITY_LOG, ID_SEPARATOR,
                                    ID_FILE_PRINT, ID_APP_ABOUT};
    static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadBitmap(IDB_TOOLBAR) ||
        !m_wndToolBar.SetButtons(kButtons, 17)) {
        TRACE("Failed to create toolbar\n");
        return -1;
    }
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4)) {
        TRACE("Failed to create status bar\n");
        return -1;
    }
    // Both menus are loaded once and kept for the frame's life, because SetMenuMode switches
    // between them repeatedly.
    fullMenu_ = new CMenu;
    fullMenu_->LoadMenu(IDR_MAINFRAME);
    reducedMenu_ = new CMenu;
    reducedMenu_->LoadMenu(IDR_REDUCED_MENU);
    return 0;
}

void CMainFrame::OnBindery()
{
    CBinderyDialog dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnUpdateDisable(CCmdUI* cmdUI) { cmdUI->Enable(FALSE); }

void CMainFrame::OnUpdateFileSaveAs(CCmdUI* cmdUI)
{
    CString text;
    text.LoadString(IDS_SAVE_AS);
    cmdUI->SetText(text);
}

// The command is available only if the network start reported the bindery bit.
void CMainFrame::OnUpdateBindery(CCmdUI* cmdUI) { cmdUI->Enable((App()->NetworkFlags() & NETSTART_BINDERY) != 0); }

void CMainFrame::OnCompacting(UINT) { TRACE("OnCompacting notified - memory is scarce!!\n"); }

BOOL CMainFrame::OnQueryEndSession()
{
    if (!CMDIFrameWnd::OnQueryEndSession())
        return FALSE;
    // Polling stops while the other programs answer the query. If one of them refuses,
    // OnEndSession receives FALSE and turns idle work on again.
    App()->EnableIdle(FALSE);
    return TRUE;
}

void CMainFrame::OnEndSession(BOOL ending)
{
    CMDIFrameWnd::OnEndSession(ending);
    if (ending)
        App()->ShutDownNetwork();
    else
        App()->EnableIdle(TRUE);
}

void CMainFrame::SetMenuMode(BOOL full)
{
    // OnIdle calls this on each pass with a monitor, so an unchanged mode must cost nothing and
    // cause no flicker.
    if (full == full_)
        return;
    // Visibility is noted only on the way to the reduced menu. A toolbar the user had hidden
    // therefore stays hidden when the full menu returns.
    if (!full)
        toolbarWasVisible_ = (m_wndToolBar.GetStyle() & WS_VISIBLE) != 0;
    ShowControlBar(&m_wndToolBar, full && toolbarWasVisible_, FALSE);
    full_ = full;
    CMenu* m = full ? fullMenu_ : reducedMenu_;
    // The second argument is the popup in which the MDI client lists its child windows; it has to
    // belong to the menu being installed. MDISetMenu does not repaint the bar, hence DrawMenuBar.
    MDISetMenu(m, CMenu::FromHandle(FindWindowMenu(*m)));
    DrawMenuBar();
}

// ---- the application ----

// New, Open, Print Setup and the help commands are the framework's own handlers.
BEGIN_MESSAGE_MAP(CKTWApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_PREFERENCES, OnPreferences)
ON_UPDATE_COMMAND_UI(ID_PREFERENCES, OnUpdatePreferences)
END_MESSAGE_MAP()

void CKTWApp::OnAppAbout()
{
    CAboutBox about(IDD_ABOUT);
    about.DoModal();
}

CKTWApp::CKTWApp() : CWinApp("K490 Management Facility")
{
    m_pszExeName = "K490MF.EXE"; // the shell's open command and the help file follow it
    RegisterGridEvents();
}

std::string CKTWApp::FindIniPath(std::string* dataPath)
{
    CString var, file;
    var.LoadString(IDS_INI_VARIABLE);
    file.LoadString(IDS_INI_FILE);
    std::string data = ktw::GetEnvironmentValue(var).value_or("");
    std::string ini;
    // The variable wins without a check that the file exists. A value of "C:\NET" gives the folder
    // "C:\NET\", and the file name is appended to that.
    if (!data.empty()) {
        if (data.back() != '\\')
            data += '\\';
        ini = data + file.str();
    } else {
        OFSTRUCT ofs{};
        if (OpenFile(file, &ofs, OF_EXIST) != HFILE_ERROR) {
            ini = ofs.szPathName;
            // Keeps the trailing backslash: "C:\WINDOWS\A.INI" gives "C:\WINDOWS\". Without a
            // backslash, rfind returns npos, adding 1 wraps to 0, and the folder is empty.
            data = ini.substr(0, ini.rfind('\\') + 1);
        } else {
            // The folder stays empty here, which callers read as unknown.
            ini = file.str();
        }
    }
    if (dataPath)
        *dataPath = data;
    return ini;
}

BOOL CKTWApp::OpenCommandLineDocument()
{
    const CString& line = m_lpCmdLine;
    if (line.IsEmpty())
        return FALSE;
    // Only the first two characters are compared, so "/export" opens nothing either.
    if (line.GetLength() >= 2 && (line[0] == '-' || line[0] == '/') && (line[1] == 'e' || line[1] == 'E'))
        return FALSE;
    // The whole line is passed as one path and is not split at spaces.
    return OpenDocumentFile(line) != nullptr;
}

BOOL CKTWApp::InitInstance()
{
    // The loaders run first because the message boxes, menus and dialogs below refer to resources
    // by number.
    LoadSharedWindowResources();
    LoadConsoleResources();
    LoadBinderyResources();
    LoadConfigListResources();
    LoadDeviceCoreResources();
    LoadQDConfigResources();
    LoadQD2ConfigResources();
    if (!(GetWinFlags() & WF_ENHANCED)) {
        AfxMessageBox(IDP_ENHANCED_MODE_ONLY, MB_OK);
        return FALSE;
    }
    // The grid windows need the spreadsheet control; its file registers class "SpreadSheet".
    WNDCLASS grid{};
    if (!GetClassInfo(nullptr, GridControlClass, &grid)) {
        AfxMessageBox(IDP_NO_GRID_CONTROL, MB_OK);
        return FALSE;
    }
    iniPath_ = FindIniPath(&dataPath_);
    // The profile name points into iniPath_'s buffer, so iniPath_ must not change after this. It
    // has to be set before LoadStdProfileSettings, which reads the recent file list (here four
    // entries) from that profile.
    m_pszProfileName = iniPath_.c_str();
    LoadStdProfileSettings(4);
    networkFlags_ = StartNetwork ? StartNetwork() : 0;
    // Without the Message Library the user may go on offline; only Cancel ends start-up.
    if (!(networkFlags_ & NETSTART_MSGLIB)) {
        CString text;
        text.Format(IDP_NO_NETWORK, static_cast<LPCSTR>(m_pszAppName));
        if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
            return FALSE;
    }
    // Any capability bit counts as a network here and in OnIdle. A start that lacks the Message
    // Library bit but has another still passes TRUE.
    CKTWDeviceListView::SetSettings(iniPath_.c_str(), networkFlags_ != 0);

    RegisterRouterFamilies();
    CDeviceListLink::Register(&CKTWDeviceListLink::Instance());
    // AddDocTemplate hands each template to the application, which deletes it. The device list and
    // preferences templates are not added, so ExitInstance has to delete them.
    for (const FileTemplate& t : kFileTemplates)
        AddDocTemplate(new CDeviceTemplate(t.resource, t.doc(), t.frame(), t.view(), nullptr, t.kind));
    // The device list's template is not registered: File New and File Open never offer it.
    deviceListTemplate_ = new CMultiDocTemplate(IDR_DEVICE_LIST, RUNTIME_CLASS(CKTWDeviceListDoc), RUNTIME_CLASS(CMDIChildWnd),
                                                RUNTIME_CLASS(CKTWDeviceListView));

    auto* main = new CMainFrame;
    if (!main->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // This edition's menu: the About text, and no Preferences in Options.
    for (CMenu* m : {CMenu::FromHandle(::GetMenu(main->m_hWnd)), main->FullMenu()}) {
        // Both copies need the change: the frame shows the menu it loaded itself, and SetMenuMode
        // later installs FullMenu() in its place.
        CString about;
        about.LoadString(IDS_ABOUT_MENU);
        ::ModifyMenu(*m, ID_APP_ABOUT, MF_BYCOMMAND | MF_STRING, ID_APP_ABOUT, about);
        // Position 2 is the third top-level menu. The removals must keep their order, since the
        // second takes whatever item heads the menu after the first.
        HMENU options = ::GetSubMenu(*m, 2);
        ::RemoveMenu(options, ID_PREFERENCES, MF_BYCOMMAND);
        ::RemoveMenu(options, 0, MF_BYPOSITION);
    }
    m_pMainWnd = main;
    resourceMonitor_ = new CResourceStatusDialog;
    if (!resourceMonitor_->Create(main))
        resourceMonitor_ = nullptr; // a failed creation has deleted it

    // RegisterShellFileTypes goes through the registered templates, so it must come after the
    // AddDocTemplate loop.
    main->DragAcceptFiles();
    EnableShellOpen();
    RegisterShellFileTypes();

    // A null path makes a new, empty document. It is opened before any document named on the
    // command line.
    CDocument* deviceList = deviceListTemplate_->OpenDocumentFile(nullptr);
    userListSettings_ = new CUserListSettings;
    BOOL opened = OpenCommandLineDocument();
    main->ShowWindow(m_nCmdShow);
    if (deviceList) {
        CString title;
        title.LoadString(IDS_DEVICE_LIST_TITLE);
        // Set after opening, so that it replaces the title given to a new document.
        deviceList->SetTitle(title);
    }
    // Cascading matters only when a command-line document has joined the device list.
    if (opened)
        main->MDICascade();
    main->UpdateWindow();
    OpenPreferences();
    return TRUE;
}

void CKTWApp::OpenPreferences()
{
    preferencesTemplate_ = new CMultiDocTemplate(IDR_PREFERENCES, RUNTIME_CLASS(CPreferencesDocument),
                                                 RUNTIME_CLASS(CPreferencesFrame),
                                                 RUNTIME_CLASS(CPrefsDeviceFilteringTypesView));
    // FALSE opens the document without showing its window, so the filtering types can be read
    // before the user asks for Preferences.
    preferencesDoc_ = static_cast<CPreferencesDocument*>(preferencesTemplate_->OpenDocumentFile(m_pszProfileName, FALSE));
}

void CKTWApp::OnPreferences()
{
    if (!preferencesDoc_ || !preferencesDoc_->GetDocTemplate())
        return;
    CDocTemplate* t = preferencesDoc_->GetDocTemplate();
    CFrameWnd* frame = nullptr;
    // Closing the window keeps the document, so there may be no view left. An open window is
    // reused; otherwise a new frame is built around the same document.
    if (POSITION pos = preferencesDoc_->GetFirstViewPosition())
        frame = preferencesDoc_->GetNextView(pos)->GetParentFrame();
    else
        frame = t->CreateNewFrame(preferencesDoc_, nullptr);
    if (frame)
        t->InitialUpdateFrame(frame, preferencesDoc_, TRUE);
}

void CKTWApp::OnUpdatePreferences(CCmdUI* cmdUI) { cmdUI->Enable(TRUE); }

BOOL CKTWApp::OnIdle(LONG count)
{
    // Returning FALSE ends idle processing until the next message arrives; TRUE asks for another
    // pass with a higher count, which keeps the polling going.
    if (!idleEnabled_)
        return FALSE;
    // The command user-interface update runs once after each message; the framework's
    // second pass only frees the temporary window objects.
    if (count <= 1)
        CWinApp::OnIdle(count);
    // No network work while the system is short of resources; the reduced menu offers
    // nothing that opens another window.
    if (resourceMonitor_) {
        // Measured afresh on each pass, so the full menu returns as soon as resources recover.
        BOOL ok = CheckResources(TRUE);
        if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
            frame->SetMenuMode(ok);
        if (!ok)
            return FALSE;
    }
    if (networkFlags_ != 0)
        if (CKTWDeviceListDoc* doc = CKTWDeviceListDoc::Current())
            doc->PollNetwork();
    return TRUE;
}

BOOL CKTWApp::CheckResources(BOOL refresh)
{
    // OnIdle tests the pointer before calling, so a missing monitor neither reduces the menu nor
    // stops the polling there, although this answer is FALSE.
    if (!resourceMonitor_)
        return FALSE;
    if (refresh)
        resourceMonitor_->UpdateData(FALSE);
    return resourceMonitor_->IsResourcesOK();
}

void CKTWApp::ForgetResourceMonitor(CResourceStatusDialog* monitor)
{
    // The monitor deletes itself, so the pointer must be cleared or OnIdle would use a dead
    // object. A monitor other than the current one changes nothing.
    if (resourceMonitor_ == monitor)
        resourceMonitor_ = nullptr;
}

void CKTWApp::ShutDownNetwork() { ShutdownNetworkAndBindery(); }

int CKTWApp::ExitInstance()
{
    // Start-up may have stopped early and left these pointers null, which delete accepts.
    ShutDownNetwork();
    delete userListSettings_;
    userListSettings_ = nullptr;
    delete deviceListTemplate_; // with the documents it still holds
    deviceListTemplate_ = nullptr;
    delete GetDeviceListDoc(); // a device list that left its template
    // The document goes before its template, because its destructor detaches it from a template
    // that must still exist.
    delete preferencesDoc_;
    preferencesDoc_ = nullptr;
    delete preferencesTemplate_;
    preferencesTemplate_ = nullptr;
    return CWinApp::ExitInstance();
}
