// A miniature console on the framework: an MDI main frame with a toolbar, a status bar and
// two menus; one document type in a paged frame with two form pages and a dialog bar, a
// second type in a plain frame; a modal and a modeless dialog. Every target of the command
// route logs the commands it handles.
#pragma once
#include "platform/ui/core/testdriver.h"
#include "platform/ui/framework/framework.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mini {

// Commands
constexpr UINT ID_GET = 32774;      // the document's, enabled by it
constexpr UINT ID_LONG = 32775;     // the main frame's: pumps messages while it works
constexpr UINT ID_NOBODY = 32799;   // nobody handles it
constexpr UINT ID_MARK = 32801;     // the document's: changes it
constexpr UINT ID_ROUTE_FIRST = 32810; // 32810-32815: handled by a shrinking set of targets
constexpr UINT ID_MODAL = 32820;    // the application's: runs the modal dialog
constexpr UINT WM_POSTED = WM_USER + 200;

// Controls
constexpr int IDC_NUMBER = 1001; // 1-999
constexpr int IDC_NAME = 1002;   // at most 8 characters
constexpr int IDC_FLAG = 1003;
constexpr int IDC_PAGES = 124;

std::vector<std::string>& Log();
void LoadResources();

class CMiniDoc : public CDocument {
    DECLARE_DYNCREATE(CMiniDoc)
    DECLARE_MESSAGE_MAP()
public:
    int number = 5;
    CString name = "abc";
    int flag = 0;
    bool failSave = false; // Serialize throws half-way
    void Serialize(CArchive& ar) override;
    BOOL CanCloseFrame(CFrameWnd* frame) override;
    static int live;
    CMiniDoc() { ++live; }
    ~CMiniDoc() override { --live; }

protected:
    void OnGet() { Log().push_back("doc get"); }
    void OnUpdateGet(CCmdUI* ui) { ui->Enable(TRUE); }
    void OnMark() { SetModifiedFlag(TRUE); }
    void OnRoute(UINT id);
};

class COtherDoc : public CDocument {
    DECLARE_DYNCREATE(COtherDoc)
public:
    void Serialize(CArchive&) override {}
};

class CPageView : public CFormView {
    DECLARE_DYNAMIC(CPageView)
    DECLARE_MESSAGE_MAP()
public:
    explicit CPageView(UINT id) : CFormView(id) {}
    CMiniDoc* Doc() const { return static_cast<CMiniDoc*>(GetDocument()); }
    virtual void Exchange(BOOL toDocument) = 0;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    BOOL Store(); // controls to members to the document; FALSE when a field fails
    int loads = 0; // exchanges towards the controls

protected:
    void OnRoute(UINT id);
};

class CPageOne : public CPageView {
    DECLARE_DYNCREATE(CPageOne)
public:
    CPageOne() : CPageView(201) {}
    int number = 0;
    CString name;
    void Exchange(BOOL toDocument) override;
    void DoDataExchange(CDataExchange* dx) override;
};

class CPageTwo : public CPageView {
    DECLARE_DYNCREATE(CPageTwo)
public:
    CPageTwo() : CPageView(202) {}
    int flag = 0;
    void Exchange(BOOL toDocument) override;
    void DoDataExchange(CDataExchange* dx) override;
};

class CPagedFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CPagedFrame)
    DECLARE_MESSAGE_MAP()
public:
    CDialogBar bar;
    int page = 0;
    CPageView* Page() const { return static_cast<CPageView*>(GetActiveView()); }
    BOOL StorePage() { return Page() ? Page()->Store() : TRUE; }
    BOOL SwitchTo(int n); // stores the page, then shows page n
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnRoute(UINT id);
    void OnPageChange();
    CCreateContext context_;
};

class CPlainView : public CView {
    DECLARE_DYNCREATE(CPlainView)
};

class CMiniTemplate : public CMultiDocTemplate {
    DECLARE_MESSAGE_MAP()
public:
    using CMultiDocTemplate::CMultiDocTemplate;

protected:
    void OnRoute(UINT id);
};

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
    DECLARE_MESSAGE_MAP()
public:
    CToolBar toolBar;
    CStatusBar statusBar;
    CMenu fullMenu, reducedMenu;
    void SetMenuMode(BOOL full);
    int longRuns = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnLong();
    void OnRoute(UINT id);
    LRESULT OnPosted(WPARAM, LPARAM);
};

class CSettingsDlg : public CDialog {
public:
    CSettingsDlg() : CDialog(300) {}
    int number = 7;
    CString name = "keep";
    void DoDataExchange(CDataExchange* dx) override;
};

class CStatusDlg : public CDialog {
public:
    static int live;
    CStatusDlg() { ++live; }
    ~CStatusDlg() override { --live; }

protected:
    void PostNcDestroy() override { delete this; }
    void OnCancel() override { DestroyWindow(); }
};

class CMiniApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
public:
    CMiniApp() : CWinApp("Mini Console") {}
    BOOL InitInstance() override;
    BOOL OnIdle(LONG count) override;
    std::vector<LONG> idleCounts;
    int modalResult = 0;
    CMiniTemplate* miniTemplate = nullptr;
    CMultiDocTemplate* otherTemplate = nullptr;

protected:
    void OnRoute(UINT id);
    void OnModal();
};

// A started console under the test driver.
class Console : public ::testing::Test {
protected:
    Console();
    ~Console() override;
    CMainFrame* Main() const { return static_cast<CMainFrame*>(app.m_pMainWnd); }
    CMiniDoc* NewMini();
    // The popup's items as the user sees them when it opens: "id:text:state" per item.
    std::string OpenPopup(int index);
    // Which target a command reaches now (the log's entry), "" when none handles it.
    std::string Route(UINT id);
    void Command(UINT id) { Main()->SendMessage(WM_COMMAND, id, 0); }
    ktw::TestDriver driver;
    CMiniApp app;
};

} // namespace mini
