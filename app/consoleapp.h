// The console's application object and main window: start-up in its fixed order, the idle
// pass that polls the network, and the MDI frame with its toolbar, status bar and menus.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/framework/framework.h"

class CResourceStatusDialog;
class CKorvaDevice;
class CKTWDeviceListDoc;

// Network capability flags.
enum : DWORD { NETSTART_MSGLIB = 0x1, NETSTART_NETWARE_DRV = 0x2, NETSTART_BINDERY = 0x8 };

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
    DECLARE_MESSAGE_MAP()
public:
    CMainFrame() = default;
    ~CMainFrame() override;
    void SetMenuMode(BOOL full);
    CMenu* FullMenu() { return fullMenu_; }
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    // The session ends: the documents close and the network shuts down (once).
    void OnEndSession(BOOL ending) override;

private:
    CMenu* fullMenu_ = nullptr;
    CMenu* reducedMenu_ = nullptr;
    BOOL full_ = TRUE;
    BOOL toolbarWasVisible_ = FALSE;
};

class CKTWApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    CKTWApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;

    DWORD NetworkFlags() const { return networkFlags_; }
    const std::string& IniPath() const { return iniPath_; }
    const std::string& DataPath() const { return dataPath_; }
    // The INI file: in the folder the environment variable "VornK490" names, else where the
    // system's file search finds "VornK490.INI", else the bare name; with its folder.
    static std::string FindIniPath(std::string* dataPath);

    // Tests replace the network start (0 for no network).
    static DWORD (*StartNetwork)();
    // The window class the spreadsheet control's file provides; start-up stops without it.
    // The window system keeps its own controls registered, so tests name a missing class.
    static const char* GridControlClass;

    // The monitor's verdict on the free system resources (re-measured first when refresh);
    // FALSE without a monitor.
    BOOL CheckResources(BOOL refresh);
    CResourceStatusDialog* ResourceMonitor() const { return resourceMonitor_; }
    // Called by the monitor as its window goes.
    void ForgetResourceMonitor(CResourceStatusDialog* monitor);

    // Ends the Message Library and the IPX driver; a second call does nothing.
    void ShutDownNetwork();

private:
    void OnAppAbout();

    DWORD networkFlags_ = 0;
    std::string iniPath_;
    std::string dataPath_;
    bool networkDown_ = false;
    CDocTemplate* deviceListTemplate_ = nullptr;
    CResourceStatusDialog* resourceMonitor_ = nullptr; // deletes itself with its window

    // ---- the register of live device objects and the device list's document ----
public:
    // Deletes the devices still registered, the most recent first.
    ~CKTWApp() override;
    void AddDevice(CKorvaDevice* device);
    // A device that is not registered only leaves a trace.
    void RemoveDevice(CKorvaDevice* device);
    BOOL IsDeviceRegistered(const CKorvaDevice* device) const;
    CKTWDeviceListDoc* GetDeviceListDoc() const;
    void SetDeviceListDoc(CKTWDeviceListDoc* document);

private:
    std::vector<CKorvaDevice*> devices_;
};

// The network start of the console: the IPX driver and the Message Library.
DWORD InitNetwork();
