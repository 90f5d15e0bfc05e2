// The console's application object and main window: start-up in its fixed order, the idle
// pass that polls the network, the end of the session, and the MDI frame with its toolbar,
// status bar and menus.
#pragma once
#include <string>
#include <vector>

#include "app/shared/consoledata.h"
#include "app/shared/ids.h"
#include "app/shared/networkflags.h"
#include "app/shared/resourcecheck.h"
#include "bindery/netstart.h"
#include "devices/core/deviceregister.h"
#include "platform/ui/framework/framework.h"

class CResourceStatusDialog;
class CKorvaDevice;
class CKTWDeviceListDoc;
class CUserListSettings;
class CPreferencesDocument;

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
    void OnCompacting(UINT cpuTime) override;
    // Windows asks whether the session may end: no idle work once the answer is yes.
    BOOL OnQueryEndSession() override;
    // The session ends (the documents close and the network shuts down) or goes on.
    void OnEndSession(BOOL ending) override;

    void OnBindery();
    void OnDownload() {}
    void OnUpdateDisable(CCmdUI* cmdUI);
    void OnUpdateFileSaveAs(CCmdUI* cmdUI);
    void OnUpdateBindery(CCmdUI* cmdUI);

private:
    CMenu* fullMenu_ = nullptr;
    CMenu* reducedMenu_ = nullptr;
    BOOL full_ = TRUE;
    BOOL toolbarWasVisible_ = FALSE;
};

// The folders below reach the resource monitor's verdict, the register of live device objects,
// the data path, the preferences document and the network capability flags through the
// interfaces the application implements.
class CKTWApp : public CWinApp, public CResourceCheck, public CDeviceRegister, public CConsoleData,
                public CNetworkFlags {
    DECLARE_MESSAGE_MAP()
public:
    CKTWApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG count) override;

    DWORD NetworkFlags() const override { return networkFlags_; }
    const std::string& IniPath() const { return iniPath_; }
    const std::string& DataPath() const { return dataPath_; }
    // The folder of the INI file with a trailing backslash, or empty when unknown.
    CString GetDataPath() const override { return CString(dataPath_.c_str()); }
    // The INI file: in the folder the environment variable "VornK490" names, else where the
    // system's file search finds "VornK490.INI", else the bare name; with its folder.
    static std::string FindIniPath(std::string* dataPath);

    // NULL when start-up could not open it.
    CPreferencesDocument* GetPreferencesDoc() const override { return preferencesDoc_; }
    CUserListSettings* GetUserListSettings() const { return userListSettings_; }
    CDocTemplate* GetPreferencesTemplate() const { return preferencesTemplate_; }

    // Tests replace the network start (0 for no network).
    static DWORD (*StartNetwork)();
    // The window class the spreadsheet control's file provides; start-up stops without it.
    // The window system keeps its own controls registered, so tests name a missing class.
    static const char* GridControlClass;

    // The monitor's verdict on the free system resources (re-measured first when refresh);
    // FALSE without a monitor.
    BOOL CheckResources(BOOL refresh) override;
    CResourceStatusDialog* ResourceMonitor() const { return resourceMonitor_; }
    // Called by the monitor as its window goes.
    void ForgetResourceMonitor(CResourceStatusDialog* monitor);

    // Idle processing on or off (off between an accepted end-of-session query and its end).
    void EnableIdle(BOOL enable) { idleEnabled_ = enable; }
    BOOL IsIdleEnabled() const { return idleEnabled_; }

    // Ends the Message Library and the IPX driver and frees the NetWare libraries; a
    // second call does nothing.
    void ShutDownNetwork();

private:
    void OnAppAbout();
    void OnPreferences();
    void OnUpdatePreferences(CCmdUI* cmdUI);
    // The command line names a document to open, unless it starts with -e or /e.
    BOOL OpenCommandLineDocument();
    void OpenPreferences();

    DWORD networkFlags_ = 0;
    CUserListSettings* userListSettings_ = nullptr;
    CPreferencesDocument* preferencesDoc_ = nullptr;
    CDocTemplate* preferencesTemplate_ = nullptr;
    CDocTemplate* deviceListTemplate_ = nullptr;
    std::string iniPath_;
    std::string dataPath_;
    CResourceStatusDialog* resourceMonitor_ = nullptr; // deletes itself with its window
    BOOL idleEnabled_ = TRUE;

    // ---- the register of live device objects and the device list's document ----
public:
    // Deletes the devices still registered, the most recent first.
    ~CKTWApp() override;
    void AddDevice(CKorvaDevice* device) override;
    void RemoveDevice(CKorvaDevice* device) override;
    BOOL IsDeviceRegistered(const CKorvaDevice* device) const override;
    CKTWDeviceListDoc* GetDeviceListDoc() const;
    void SetDeviceListDoc(CKTWDeviceListDoc* document);

private:
    std::vector<CKorvaDevice*> devices_;
};
