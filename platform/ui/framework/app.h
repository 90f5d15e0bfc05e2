// CWinApp: the program object. Start (InitInstance), the message loop (Run: the core's
// RunMessageLoop with OnIdle as its idle handler), the end (ExitInstance); the document
// templates, New (with a type chooser), Open (by extension), the recent-file list, print
// setup, help (through the core's WinHelp, which records the requests), the shell's file
// types, and message boxes.
#pragma once
#include "platform/ui/framework/document.h"
#include "platform/ui/framework/frame.h"

#include <vector>

#include "platform/ui/core/help.h"

// The type chooser of New: a list of the templates' names (list box 100, OK, Cancel).
#define AFX_IDD_NEWTYPEDLG 30721
#define AFX_IDC_LISTBOX 100

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
    DECLARE_MESSAGE_MAP()
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int Run();
    virtual BOOL OnIdle(LONG count);
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Documents
    void AddDocTemplate(CDocTemplate* t);
    POSITION GetFirstDocTemplatePosition() const { return m_templates.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return static_cast<CDocTemplate*>(m_templates.GetNext(pos)); }
    virtual CDocument* OpenDocumentFile(LPCSTR path);
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL endSession);
    BOOL DoPromptFileName(CString& name, UINT titleId, BOOL open, CDocTemplate* t);
    void LoadStdProfileSettings(UINT maxMRU = 4);
    void SaveStdProfileSettings();
    virtual void AddToRecentFileList(LPCSTR path);
    const std::vector<CString>& RecentFiles() const { return m_recent; }
    BOOL GetPrinterDeviceDefaults(PRINTDLG* pd);
    void EnableShellOpen() { m_bShellOpen = TRUE; }
    void RegisterShellFileTypes();
    virtual void WinHelp(DWORD data, UINT cmd = HELP_CONTEXT);

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();
    void OnHelpIndex() { WinHelp(0, HELP_INDEX); }
    void OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }
    void OnHelp();
    void OnContextHelp();
    void OnDefaultHelp() { OnHelpIndex(); }
    void OnOpenRecentFile(UINT id);
    void OnUpdateRecentFileMenu(CCmdUI* ui);

    CString m_pszAppName;
    CString m_pszProfileName;
    CString m_pszHelpFilePath; // empty: the program's name with ".HLP"
    CString m_pszExeName;
    CString m_lpCmdLine;
    int m_nCmdShow = SW_SHOWNORMAL;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    BOOL m_bShellOpen = FALSE;
    int m_nExitCode = 0;

    // The program's WinHelp calls, in order (each also goes to the core's WinHelp).
    struct HelpCall {
        CString file;
        UINT cmd;
        DWORD data;
    };
    std::vector<HelpCall> m_helpCalls;

protected:
    CPtrList m_templates;
    std::vector<CString> m_recent;
    UINT m_nMaxMRU = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT id, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
namespace ktw {
UINT LastMessageBoxHelpId(); // the help id of the last AfxMessageBox
} // namespace ktw
