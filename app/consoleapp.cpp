#include "app/consoleapp.h"


#include "app/aboutbox.h"
#include "app/resources.h"
#include "app/resourcestatus.h"
#include "controls/resources.h"
#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "msglib/core/mlapi.h"
#include "msglib/net/ipxdrv.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"

DWORD InitNetwork()
{
    if (IpxDriverInit(4, 3, 0, 16, 8, 120) != 0)
        return 0;
    if (MLInit(4) != 0) {
        IpxDriverShutdown();
        return 0;
    }
    return NETSTART_MSGLIB;
}

DWORD (*CKTWApp::StartNetwork)() = InitNetwork;
const char* CKTWApp::GridControlClass = "SpreadSheet";

// ---- the main window ----

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
END_MESSAGE_MAP()

CMainFrame::~CMainFrame()
{
    delete fullMenu_;
    delete reducedMenu_;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    static const UINT kButtons[] = {57600, 57601, 57603, ID_SEPARATOR, 32774, 32775, 32793, ID_SEPARATOR, 32789,
                                    32790, ID_SEPARATOR, 32786, 32787, 32788, ID_SEPARATOR, 57607, 57664};
    static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadBitmap(147) || !m_wndToolBar.SetButtons(kButtons, 17)) {
        TRACE("Failed to create toolbar\n");
        return -1;
    }
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 4)) {
        TRACE("Failed to create status bar\n");
        return -1;
    }
    fullMenu_ = new CMenu;
    fullMenu_->LoadMenu(2);
    reducedMenu_ = new CMenu;
    reducedMenu_->LoadMenu(1);
    return 0;
}

void CMainFrame::OnEndSession(BOOL ending)
{
    CMDIFrameWnd::OnEndSession(ending);
    if (ending)
        static_cast<CKTWApp*>(AfxGetApp())->ShutDownNetwork();
}

void CMainFrame::SetMenuMode(BOOL full)
{
    if (full == full_)
        return;
    if (!full)
        toolbarWasVisible_ = (m_wndToolBar.GetStyle() & WS_VISIBLE) != 0;
    ShowControlBar(&m_wndToolBar, full && toolbarWasVisible_, FALSE);
    full_ = full;
    CMenu* m = full ? fullMenu_ : reducedMenu_;
    MDISetMenu(m, CMenu::FromHandle(FindWindowMenu(*m)));
    DrawMenuBar();
}

// ---- the application ----

BEGIN_MESSAGE_MAP(CKTWApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

void CKTWApp::OnAppAbout()
{
    CAboutBox about(119);
    about.DoModal();
}

CKTWApp::CKTWApp() : CWinApp("K490 Management Facility") {}

std::string CKTWApp::FindIniPath(std::string* dataPath)
{
    CString var, file;
    var.LoadString(61249);
    file.LoadString(61250);
    std::string data = ktw::GetEnvironmentValue(var).value_or("");
    std::string ini;
    if (!data.empty()) {
        if (data.back() != '\\')
            data += '\\';
        ini = data + file.str();
    } else {
        OFSTRUCT ofs{};
        if (OpenFile(file, &ofs, OF_EXIST) != HFILE_ERROR) {
            ini = ofs.szPathName;
            data = ini.substr(0, ini.rfind('\\') + 1);
        } else {
            ini = file.str();
        }
    }
    if (dataPath)
        *dataPath = data;
    return ini;
}

BOOL CKTWApp::InitInstance()
{
    LoadSharedWindowResources();
    LoadConsoleResources();
    if (!(GetWinFlags() & WF_ENHANCED)) {
        AfxMessageBox(149, MB_OK);
        return FALSE;
    }
    // The grid windows need the spreadsheet control; its file registers class "SpreadSheet".
    WNDCLASS grid{};
    if (!GetClassInfo(nullptr, GridControlClass, &grid)) {
        AfxMessageBox(3054, MB_OK);
        return FALSE;
    }
    iniPath_ = FindIniPath(&dataPath_);
    m_pszProfileName = iniPath_.c_str();
    LoadStdProfileSettings(4);
    networkFlags_ = StartNetwork ? StartNetwork() : 0;
    if (!(networkFlags_ & NETSTART_MSGLIB)) {
        CString text;
        text.Format(143, static_cast<LPCSTR>(m_pszAppName));
        if (AfxMessageBox(text, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL)
            return FALSE;
    }
    CKTWDeviceListView::SetSettings(iniPath_.c_str(), networkFlags_ != 0);
    // The device list's template is not registered: File New never offers it.
    auto* deviceList = new CMultiDocTemplate(5, RUNTIME_CLASS(CKTWDeviceListDoc), RUNTIME_CLASS(CMDIChildWnd),
                                             RUNTIME_CLASS(CKTWDeviceListView));
    auto* main = new CMainFrame;
    if (!main->LoadFrame(2, WS_OVERLAPPEDWINDOW)) {
        delete deviceList;
        return FALSE;
    }
    m_pMainWnd = main;
    // This edition's menu: the About text, and no Preferences in Options.
    for (CMenu* m : {CMenu::FromHandle(::GetMenu(main->m_hWnd)), main->FullMenu()}) {
        CString about;
        about.LoadString(61232);
        ::ModifyMenu(*m, 57664, MF_BYCOMMAND | MF_STRING, 57664, about);
        HMENU options = ::GetSubMenu(*m, 2);
        ::RemoveMenu(options, 32800, MF_BYCOMMAND);
        ::RemoveMenu(options, 0, MF_BYPOSITION);
    }
    resourceMonitor_ = new CResourceStatusDialog;
    if (!resourceMonitor_->Create(main))
        resourceMonitor_ = nullptr; // a failed creation has deleted it
    CDocument* doc = deviceList->OpenDocumentFile(nullptr);
    if (doc)
        doc->SetTitle("Device List");
    main->ShowWindow(m_nCmdShow);
    main->UpdateWindow();
    deviceListTemplate_ = deviceList;
    return TRUE;
}

BOOL CKTWApp::OnIdle(LONG count)
{
    BOOL more = CWinApp::OnIdle(count);
    // No network work while the system is short of resources; the reduced menu offers
    // nothing that opens another window.
    if (resourceMonitor_) {
        BOOL ok = CheckResources(TRUE);
        if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
            frame->SetMenuMode(ok);
        if (!ok)
            return FALSE;
    }
    if (networkFlags_ != 0)
        if (CKTWDeviceListDoc* doc = CKTWDeviceListDoc::Current())
            doc->PollNetwork();
    return more;
}

BOOL CKTWApp::CheckResources(BOOL refresh)
{
    if (!resourceMonitor_)
        return FALSE;
    if (refresh)
        resourceMonitor_->UpdateData(FALSE);
    return resourceMonitor_->IsResourcesOK();
}

void CKTWApp::ForgetResourceMonitor(CResourceStatusDialog* monitor)
{
    if (resourceMonitor_ == monitor)
        resourceMonitor_ = nullptr;
}

void CKTWApp::ShutDownNetwork()
{
    if (networkDown_ || !(networkFlags_ & NETSTART_MSGLIB))
        return;
    networkDown_ = true; // once only
    MLShutdown();
    IpxDriverShutdown();
}

int CKTWApp::ExitInstance()
{
    delete deviceListTemplate_;
    deviceListTemplate_ = nullptr;
    ShutDownNetwork();
    return CWinApp::ExitInstance();
}
