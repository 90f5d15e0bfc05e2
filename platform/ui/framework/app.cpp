// The program object.
#include "platform/ui/framework/app.h"

#include "platform/ui/framework/bars.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/view.h"

// Keeps the program object behind AfxGetApp and carries the program from its message loop to its
// exit. Run pumps messages through PreTranslateMessage, does idle work in OnIdle and ends in
// ExitInstance, which writes the recent files. The document templates added with AddDocTemplate
// are the shared state of the file commands: New picks one of them, Open lets them compete for a
// path, and the file prompt takes its filters from them. LoadStdProfileSettings has to run before
// the recent list can hold anything, because its limit starts at zero.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
    ON_COMMAND(ID_HELP_USING, OnHelpUsing)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
    ON_COMMAND(ID_DEFAULT_HELP, OnDefaultHelp)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

namespace {
CWinApp* g_app = nullptr;
UINT g_lastHelpId = 0;

// The type chooser of New, a dialog of the framework's own.
class CNewTypeDlg : public CDialog {
public:
    CNewTypeDlg(CPtrList* templates) : CDialog(AFX_IDD_NEWTYPEDLG), templates_(templates) {}
    // Stays null unless OK is pressed with a row selected. It points to a template the program
    // object owns, so it outlives the dialog.
    CDocTemplate* chosen = nullptr;

protected:
    BOOL OnInitDialog() override
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(AFX_IDC_LISTBOX));
        for (POSITION pos = templates_->GetHeadPosition(); pos;) {
            auto* t = static_cast<CDocTemplate*>(templates_->GetNext(pos));
            CString name;
            // Templates without a name for New get no row, so a row number is not a position in
            // the template list. The pointer therefore travels as the row's item data.
            if (t->GetDocString(name, CDocTemplate::fileNewName) && !name.IsEmpty()) {
                int row = list->AddString(name);
                list->SetItemData(row, reinterpret_cast<LPARAM>(t));
            }
        }
        list->SetCurSel(0);
        return TRUE;
    }
    void OnOK() override
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(AFX_IDC_LISTBOX));
        int row = list->GetCurSel();
        if (row >= 0) {
            chosen = reinterpret_cast<CDocTemplate*>(list->GetItemData(row));
        }
        // The selection is read before the base class ends the dialog, while the list box still
        // exists.
        CDialog::OnOK();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // A double click counts as OK. LBS_NOTIFY in the template's list box style is what makes
        // the list send this notification.
        if (LOWORD(wParam) == AFX_IDC_LISTBOX && HIWORD(wParam) == LBN_DBLCLK) {
            OnOK();
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

private:
    CPtrList* templates_;
};

void AddFrameworkResources()
{
    // An existing template under this id is kept, so building a second program object adds nothing
    // twice.
    if (!ktw::FindDialog(nullptr, MAKEINTRESOURCE(AFX_IDD_NEWTYPEDLG))) {
        ktw::DialogTemplate t;
        t.caption = "New";
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        t.cx = 160;
        t.cy = 68;
        // The layout keeps margins of 6: the list spans 6 to 106, the buttons 112 to 154 of the
        // width 160, and the list ends at 62 of the height 68.
        t.items.push_back({ AFX_IDC_LISTBOX, "LISTBOX", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 6, 6, 100, 56 });
        t.items.push_back({ IDOK, "BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 112, 6, 42, 14 });
        t.items.push_back({ IDCANCEL, "BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 112, 24, 42, 14 });
        ktw::AddDialog(nullptr, MAKEINTRESOURCE(AFX_IDD_NEWTYPEDLG), t);
    }
}
} // namespace

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    g_lastHelpId = helpId;
    CWnd* main = AfxGetMainWnd();
    // The active window comes first as owner, so a box raised from a dialog blocks that dialog.
    // The main window serves only when no window is active.
    HWND owner = ::GetActiveWindow();
    if (!owner && main) {
        owner = main->m_hWnd;
    }
    CString title = g_app ? g_app->m_pszAppName : CString();
    return ::MessageBox(owner, text, title, type);
}

int AfxMessageBox(UINT id, UINT type, UINT helpId)
{
    CString text;
    text.LoadString(id);
    // A help id of -1 means none was given, and the string's own id becomes the help topic.
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? id : helpId);
}

namespace ktw {
UINT LastMessageBoxHelpId() { return g_lastHelpId; }
} // namespace ktw

CWinApp::CWinApp(LPCSTR appName)
{
    g_app = this;
    m_pszAppName = appName ? CString(appName) : CString();
    AddFrameworkResources();
}

CWinApp::~CWinApp()
{
    // The list owns its templates: whatever went through AddDocTemplate is deleted here and must
    // not be deleted elsewhere.
    while (!m_templates.IsEmpty()) {
        delete static_cast<CDocTemplate*>(m_templates.RemoveHead());
    }
    // The last object constructed is the current one, so an older object that dies must not clear
    // the pointer to a newer one.
    if (g_app == this) {
        g_app = nullptr;
    }
}

int CWinApp::Run()
{
    // The handler captures this object, so it is taken down again as soon as the loop returns.
    ktw::SetIdleHandler([this](LONG count) { return OnIdle(count); });
    m_nExitCode = ktw::RunMessageLoop([this](MSG& msg) { return PreTranslateMessage(&msg) != FALSE; });
    ktw::SetIdleHandler(nullptr);
    // The exit code has to be stored before this call, since ExitInstance returns m_nExitCode.
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg)
{
    // The windows from the message's own up to its top-level window, then the main window
    // (its accelerators), then the active modeless dialog.
    for (HWND h = msg->hwnd; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        // The main window is passed over on the way up because it gets its turn after the loop.
        // Without the test it could be asked twice about one message.
        if (w && w != m_pMainWnd && w->PreTranslateMessage(msg)) {
            return TRUE;
        }
    }
    if (m_pMainWnd && m_pMainWnd->m_hWnd && m_pMainWnd->PreTranslateMessage(msg)) {
        return TRUE;
    }
    HWND active = ::GetActiveWindow();
    // A main window that is itself a dialog is left out, as its own PreTranslateMessage has
    // already seen the message.
    if (active && ktw::IsDialogWindow(active) && (!m_pMainWnd || active != m_pMainWnd->m_hWnd)) {
        return IsDialogMessage(active, msg);
    }
    return FALSE;
}

// Idle work runs in two steps. Count 0 refreshes the bars and returns TRUE to ask for another
// round; a later count drops the temporary window objects and returns FALSE to end the idle work.
BOOL CWinApp::OnIdle(LONG count)
{
    if (count == 0) {
        // The bars' items follow the command route (menus do so when they open).
        if (auto* main = dynamic_cast<CFrameWnd*>(m_pMainWnd); main && main->m_hWnd) {
            main->OnIdleUpdateCmdUI();
            if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(main)) {
                for (CMDIChildWnd* c : mdi->MDIChildren()) {
                    c->OnIdleUpdateCmdUI();
                }
            }
        }
        return TRUE;
    }
    // Pointers from CWnd::FromHandle may die here, so they must not be kept across a return to the
    // message loop.
    CWnd::DeleteTempMap();
    return FALSE;
}

int CWinApp::ExitInstance()
{
    // An override of ExitInstance has to call this one or save the settings itself, or changes to
    // the recent files are lost.
    SaveStdProfileSettings();
    return m_nExitCode;
}

// Takes ownership of the template and ignores null. The order of the calls matters:
// OpenDocumentFile prefers the earlier template when two match equally well.
void CWinApp::AddDocTemplate(CDocTemplate* t)
{
    if (t) {
        m_templates.AddTail(t);
    }
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR path)
{
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        CDocument* d = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(path, d);
        // Only a strictly better match replaces the current one, so the first template wins a tie.
        // The open document is stored together with its template, so the two belong to the same
        // match.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
            open = d;
        }
    }
    // A document that is already open is brought to the front instead of being loaded again. One
    // without a view is returned without activating a frame.
    if (bestMatch == CDocTemplate::yesAlreadyOpen && open) {
        POSITION vp = open->GetFirstViewPosition();
        if (vp) {
            if (CFrameWnd* f = open->GetNextView(vp)->GetParentFrame()) {
                f->ActivateFrame();
            }
        }
        return open;
    }
    // This happens when there are no templates or none of them rates the path above noAttempt.
    if (!best) {
        AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC);
        return nullptr;
    }
    return best->OpenDocumentFile(path);
}

BOOL CWinApp::SaveAllModified()
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        // The first refusal ends the loop and the templates after it are not asked. Those before
        // it have already had their turn, so FALSE does not mean that nothing was saved.
        if (!GetNextDocTemplate(pos)->SaveAllModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        GetNextDocTemplate(pos)->CloseAllDocuments(endSession);
    }
}

void CWinApp::OnFileNew()
{
    if (m_templates.IsEmpty()) {
        TRACE("Error: no document templates registered with CWinApp.\n");
        return;
    }
    CDocTemplate* t = static_cast<CDocTemplate*>(m_templates.GetHead());
    // The chooser appears only when there is a choice; a single template is used directly.
    if (m_templates.GetCount() > 1) {
        CNewTypeDlg dlg(&m_templates);
        // OK with no row selected leaves chosen null and is treated like Cancel.
        if (dlg.DoModal() != IDOK || !dlg.chosen) {
            return;
        }
        t = dlg.chosen;
    }
    t->OpenDocumentFile(nullptr);
}

BOOL CWinApp::DoPromptFileName(CString& name, UINT titleId, BOOL open, CDocTemplate* only)
{
    // Filters: "name\0*.ext\0" of each template (or the one), then all files.
    std::string filter;
    CString defExt;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        if (only && t != only) {
            continue;
        }
        CString fname, ext;
        if (t->GetDocString(fname, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
            // The zero bytes are appended as characters, since a plain C string would end at the
            // first. A template with "Text" and ".txt" adds "Text", a zero, "*.txt" and a zero.
            filter += fname.str() + '\0' + "*" + ext.str() + '\0';
            if (defExt.IsEmpty()) {
                // The first usable template sets the default extension without its dot, so ".txt"
                // becomes "txt".
                defExt = ext.Mid(1);
            }
        }
    }
    CString all;
    all.LoadString(AFX_IDS_ALLFILTER);
    // The extra zero at the end closes the whole filter list.
    filter += all.str() + '\0' + "*.*" + '\0' + '\0';
    CString title;
    title.LoadString(titleId);
    char file[260] = {};
    // Copies at most 259 characters; the zeroed last byte stays as the terminator, so a longer
    // name is cut.
    std::strncpy(file, name, sizeof file - 1);
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = AfxSafeHwnd(m_pMainWnd);
    // The structure only borrows the filter, title and extension, so those locals must live until
    // the dialog returns.
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = defExt.IsEmpty() ? nullptr : LPCSTR(defExt);
    ofn.Flags = OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    BOOL ok = open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    // On Cancel or failure the caller's name keeps its old value.
    if (ok) {
        name = file;
    }
    return ok;
}

void CWinApp::OnFileOpen()
{
    CString name;
    if (DoPromptFileName(name, AFX_IDS_OPENFILE, TRUE, nullptr)) {
        OpenDocumentFile(name);
    }
}

void CWinApp::OnFilePrintSetup()
{
    PRINTDLG pd {};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = AfxSafeHwnd(m_pMainWnd);
    pd.Flags = PD_PRINTSETUP;
    PrintDlg(&pd);
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* pd)
{
    if (!pd) {
        return FALSE;
    }
    pd->lStructSize = sizeof(PRINTDLG);
    // Asks for the default printer without showing a dialog. Flags the caller had set are
    // overwritten.
    pd->Flags = PD_RETURNDEFAULT;
    return PrintDlg(pd);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd) {
        // Exit takes the same way as closing the main window, so that window's WM_CLOSE handling
        // decides whether the program ends.
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}

void CWinApp::OnHelp()
{
    // The active window (a dialog, or the active frame) answers with its own topic.
    HWND h = ::GetActiveWindow();
    // In an MDI program the frame is the active window, but the topic belongs to its active child.
    // The search starts there and climbs the parents until one returns nonzero.
    if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd); mdi && h == mdi->m_hWnd && mdi->MDIGetActive()) {
        h = mdi->MDIGetActive()->m_hWnd;
    }
    for (; h; h = ::GetParent(h)) {
        if (::SendMessage(h, WM_COMMANDHELP, 0, 0)) {
            return;
        }
    }
    OnHelpIndex();
}

void CWinApp::OnContextHelp()
{
    if (auto* f = dynamic_cast<CFrameWnd*>(m_pMainWnd)) {
        // The frame's help id is shifted by a fixed offset: id 0x80 asks for topic 0x20080.
        WinHelp(0x20000 + f->GetActiveFrame()->m_nIDHelp, HELP_CONTEXT);
    }
}

void CWinApp::WinHelp(DWORD data, UINT cmd)
{
    CString file = m_pszHelpFilePath;
    if (file.IsEmpty()) {
        file = (m_pszExeName.IsEmpty() ? m_pszAppName : m_pszExeName);
        // The extension is replaced, so "EDITOR.EXE" gives "EDITOR.HLP". A name without a dot, or
        // with its only dot in front, is kept whole and gets the suffix.
        int dot = file.ReverseFind('.');
        if (dot > 0) {
            file = file.Left(dot);
        }
        file += ".HLP";
    }
    m_helpCalls.push_back({ file, cmd, data });
    ::WinHelp(AfxSafeHwnd(m_pMainWnd), file, cmd, data);
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU)
{
    // The limit cannot exceed the range of menu command ids, as each entry needs an id of its own.
    // A limit of 0 turns the list off.
    m_nMaxMRU = std::min<UINT>(maxMRU, ID_FILE_MRU_FILE4 - ID_FILE_MRU_FILE1 + 1);
    m_recent.clear();
    for (UINT i = 0; i < m_nMaxMRU; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "File%u", i + 1);
        char value[260] = {};
        GetPrivateProfileString("Recent File List", key, "", value, sizeof value, m_pszProfileName);
        // Empty keys leave no gap: if only File1 and File3 are set, they become entries 0 and 1
        // and are saved as File1 and File2.
        if (value[0]) {
            m_recent.emplace_back(value);
        }
    }
}

void CWinApp::SaveStdProfileSettings()
{
    // Without a limit nothing is written, so a program that never loaded the list does not wipe
    // the stored keys.
    if (!m_nMaxMRU) {
        return;
    }
    for (UINT i = 0; i < m_nMaxMRU; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "File%u", i + 1);
        // A null value deletes the key. With two entries and a limit of four, File3 and File4 are
        // removed, so no stale names return at the next start.
        WritePrivateProfileString("Recent File List", key, i < m_recent.size() ? LPCSTR(m_recent[i]) : nullptr,
                                  m_pszProfileName);
    }
}

void CWinApp::AddToRecentFileList(LPCSTR path)
{
    if (!m_nMaxMRU || !path || !*path) {
        return;
    }
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
        // Case is ignored, so reopening "a.txt" moves "A.TXT" to the front under the new spelling.
        // The loop must stop after the erase, which invalidates the iterator.
        if (it->CompareNoCase(path) == 0) {
            m_recent.erase(it);
            break;
        }
    }
    m_recent.insert(m_recent.begin(), CString(path));
    if (m_recent.size() > m_nMaxMRU) {
        m_recent.resize(m_nMaxMRU);
    }
}

void CWinApp::OnOpenRecentFile(UINT id)
{
    // The subtraction is unsigned: an id below the range wraps to a huge index and fails the size
    // check.
    std::size_t i = id - ID_FILE_MRU_FILE1;
    if (i < m_recent.size()) {
        // The path is copied because AddToRecentFileList shifts the entries, and a reference into
        // the list would not survive such a call during the open.
        CString path = m_recent[i];
        if (!OpenDocumentFile(path)) {
            m_recent.erase(m_recent.begin() + static_cast<long>(i)); // gone: off the list
        }
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui)
{
    // Without a menu, as for a bar's button, there is only an enabled state to set.
    if (!ui->m_hMenu) {
        ui->Enable(!m_recent.empty());
        return;
    }
    // The placeholder item becomes the list (or stays, grayed, while the list is empty).
    HMENU m = ui->m_hMenu;
    // The position is noted before the items of the last update are deleted; the new ones go in at
    // the same place instead of piling up.
    UINT first = ui->m_nIndex;
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id) {
        ::DeleteMenu(m, id, MF_BYCOMMAND);
    }
    if (m_recent.empty()) {
        CString text = "Recent File";
        ::InsertMenu(m, first, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, text);
        ui->m_bEnableChanged = TRUE;
        return;
    }
    for (std::size_t i = 0; i < m_recent.size(); ++i) {
        CString text;
        // The number after the ampersand is the access key: the first entry reads like "&1
        // C:\A.TXT".
        text.Format("&%u %s", static_cast<unsigned>(i + 1), LPCSTR(m_recent[i]));
        ::InsertMenu(m, first + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1 + static_cast<UINT>(i),
                     text);
    }
    // The index moves to the last item inserted, so a walk through the menu goes on after the
    // list. Three files from position 5 fill 5 to 7 and leave 7 here.
    ui->m_nIndex = first + static_cast<UINT>(m_recent.size()) - 1;
    ui->m_bEnableChanged = TRUE;
}

void CWinApp::RegisterShellFileTypes()
{
    CString exe = m_pszExeName.IsEmpty() ? m_pszAppName : m_pszExeName;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos;) {
        CDocTemplate* t = GetNextDocTemplate(pos);
        CString id, name, ext;
        // The type id names the registry key, so a template without one cannot be registered.
        if (!t->GetDocString(id, CDocTemplate::regFileTypeId) || id.IsEmpty()) {
            continue;
        }
        t->GetDocString(name, CDocTemplate::regFileTypeName);
        t->GetDocString(ext, CDocTemplate::filterExt);
        RegSetValue(HKEY_CLASSES_ROOT, id, REG_SZ, name, static_cast<DWORD>(name.GetLength()));
        CString command = exe + " %1";
        RegSetValue(HKEY_CLASSES_ROOT, id + "\\shell\\open\\command", REG_SZ, command,
                    static_cast<DWORD>(command.GetLength()));
        // The extension is linked last, when the type key it refers to has been written.
        if (!ext.IsEmpty()) {
            RegSetValue(HKEY_CLASSES_ROOT, ext, REG_SZ, id, static_cast<DWORD>(id.GetLength()));
        }
    }
}
