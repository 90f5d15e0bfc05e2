// The bindery editor's dialogs and their resources.
#include "bindery/binderydlg.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/core/resources.h"
#include "platform/win/cp1252.h"

namespace {

// The partner groups' names are the bindery module's; the strings only carry them.
const std::string kBinderyResources = std::string(R"RES(
string 1025 "Login Unsuccessful - retry?"
string 1026 "Unable to add %s to group"
string 1027 "You are not authorized to perform this operation."
string 1028 "Unable to remove %s from group."
string 1031 "Cannot create K490 Dialin group."
string 1032 "Cannot create K490 Dialout group."
string 1035 "Error setting Dial-Back number - Check your privileges."
string 1036 "Select only one user before entering a Dial-Back number."
dialog 1001 20 20 290 180 caption "NetWare 3.11 Bindery Services" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "&Server:" 6 8 40 8 style SS_LEFT
  control 1002 COMBOBOX "" 48 6 120 80 style CBS_DROPDOWNLIST|CBS_SORT|WS_VSCROLL|WS_TABSTOP
  control -1 STATIC "&Users and Groups:" 6 26 110 8 style SS_LEFT
  control 1004 LISTBOX "" 6 36 110 120 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 1005 BUTTON "Add->" 122 50 46 14 style WS_TABSTOP|WS_DISABLED
  control 1007 BUTTON "Copy->" 122 70 46 14 style WS_TABSTOP|WS_DISABLED
  control 1006 BUTTON "<-Remove" 122 90 46 14 style WS_TABSTOP|WS_DISABLED
  control -1 STATIC "&Group:" 174 26 40 8 style SS_LEFT
  control 1000 COMBOBOX "" 214 24 70 60 style CBS_DROPDOWNLIST|CBS_SORT|WS_VSCROLL|WS_TABSTOP
  control 1003 LISTBOX "" 174 44 110 112 style LBS_NOTIFY|LBS_SORT|LBS_EXTENDEDSEL|WS_BORDER|WS_VSCROLL|WS_TABSTOP
  control 2 BUTTON "Close" 120 160 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
end
dialog 1002 40 40 170 72 caption "Login" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "&User Name:" 8 10 50 8 style SS_LEFT
  control 1008 EDIT "" 60 8 102 12 style WS_BORDER|WS_TABSTOP|ES_UPPERCASE|ES_AUTOHSCROLL
  control -1 STATIC "&Password:" 8 28 50 8 style SS_LEFT
  control 1010 EDIT "" 60 26 102 12 style WS_BORDER|WS_TABSTOP|ES_UPPERCASE|ES_PASSWORD|ES_AUTOHSCROLL
  control 1 BUTTON "OK" 26 50 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 94 50 50 14 style WS_TABSTOP
end
dialog 1007 40 40 170 86 caption "Dial-Back" style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control -1 STATIC "Dial-Back Required:" 8 8 154 8 style SS_LEFT
  control 1026 BUTTON "&No" 16 20 40 10 style BS_CHECKBOX|WS_TABSTOP
  control 1025 BUTTON "&Yes" 70 20 40 10 style BS_CHECKBOX|WS_TABSTOP
  control 1023 STATIC "Dial-Back Phone Number" 8 38 154 8 style SS_LEFT|WS_DISABLED
  control 1024 EDIT "" 8 48 154 12 style WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL|WS_DISABLED
  control 1 BUTTON "OK" 26 66 50 14 style BS_DEFPUSHBUTTON|WS_TABSTOP
  control 2 BUTTON "Cancel" 94 66 50 14 style WS_TABSTOP
end
)RES") + "string 1033 \"" + kDialInGroup + "\"\nstring 1034 \"" + kDialOutGroup + "\"\n";

// The users list shows a group as " [NAME]": the leading blank sorts the groups first.
constexpr char kGroupMark[] = " [";
// The most rows that one Add, Copy or Remove handles; Selected asks the list box for no more than
// this.
constexpr int kMaxSelected = 500;

// Two characters decide: " [SALES]" is a group, "SALES" a user.
bool IsGroupEntry(const CString& text) { return std::strncmp(text, kGroupMark, 2) == 0; }

// The string resource must hold one %s for the name: 1026 with JONES reads "Unable to add JONES to
// group". The box is modal, so a caller's loop goes on once it is closed.
void ShowFormatted(UINT id, const char* name)
{
    CString text;
    text.Format(id, name);
    AfxMessageBox(text, MB_OK);
}

// The wait cursor over one handler.
class WaitCursor {
public:
    // The destructor restores the cursor on every way out of a handler, such as the early return
    // in OnCopy.
    explicit WaitCursor(CCmdTarget* target) : target_(target) { target_->BeginWaitCursor(); }
    ~WaitCursor() { target_->EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    CCmdTarget* target_;
};

// Overwrites a secret in a way the compiler keeps.
void Wipe(char* buffer, std::size_t size)
{
    // Plain writes to a buffer that is not read again may be dropped as dead stores; volatile ones
    // may not.
    volatile char* p = buffer;
    for (std::size_t i = 0; i < size; ++i)
        p[i] = '\0';
}

} // namespace

// Has to succeed before a dialog here is opened, since the templates and the message strings both
// come from this text. The details of a failure go to error.
bool LoadBinderyResources(HINSTANCE inst, std::string* error)
{
    return ktw::LoadResourceText(inst, kBinderyResources, error);
}

// ---- the bindery dialog ----

BEGIN_MESSAGE_MAP(CBinderyDialog, CDialog)
ON_BN_CLICKED(IDC_BINDERY_ADD, OnAdd)
ON_BN_CLICKED(IDC_BINDERY_COPY, OnCopy)
ON_BN_CLICKED(IDC_BINDERY_REMOVE, OnRemove)
ON_LBN_SELCHANGE(IDC_BINDERY_MEMBERS, OnMemberSelChange)
ON_CBN_SELCHANGE(IDC_BINDERY_SERVERS, OnServerChanged)
ON_CBN_SELCHANGE(IDC_BINDERY_GROUPS, OnGroupChanged)
ON_LBN_SELCHANGE(IDC_BINDERY_USERS, OnUserSelChange)
ON_LBN_DBLCLK(IDC_BINDERY_MEMBERS, OnEditDialBack)
END_MESSAGE_MAP()

CBinderyDialog::CBinderyDialog(CWnd* parent) : CDialog(IDD_BINDERY, parent) {}

// The base class's OnInitDialog runs this exchange, so the control members can be used only after
// that call.
void CBinderyDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BINDERY_USERS, m_Users);
    DDX_Control(dx, IDC_BINDERY_MEMBERS, m_Members);
    DDX_Control(dx, IDC_BINDERY_SERVERS, m_Servers);
    DDX_Control(dx, IDC_BINDERY_GROUPS, m_Groups);
    DDX_Control(dx, IDC_BINDERY_REMOVE, m_Remove);
    DDX_Control(dx, IDC_BINDERY_COPY, m_Copy);
    DDX_Control(dx, IDC_BINDERY_ADD, m_Add);
}

BOOL CBinderyDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    char name[kBinderyNameSize] = "";
    char first[kBinderyNameSize] = "";
    for (BOOL more = ScanNextFileServer(name, TRUE); more; more = ScanNextFileServer(name, FALSE)) {
        // The first server scanned is kept apart, because the combo box sorts its rows and its top
        // row may be another server.
        if (!first[0])
            CopyBinderyText(first, kBinderyNameSize, name);
        m_Servers.AddString(name);
    }
    // An exact search from the top: a prefix search would take "FS10" for "FS1".
    const int index = first[0] ? m_Servers.FindStringExact(-1, first) : CB_ERR;
    if (index != CB_ERR)
        m_Servers.SetCurSel(index);
    // Name and row together are what OnServerChanged goes back to when a new server cannot be
    // used. Without a server the row is CB_ERR and the name empty.
    m_CurrentServerIndex = m_Servers.GetCurSel();
    CopyBinderyText(m_CurrentServer, kBinderyNameSize, first);
    FillServer();
    return TRUE;
}

// Gives an empty string when no group is selected, which happens when neither partner group could
// be found or created.
CString CBinderyDialog::ChosenGroup() const
{
    CString group;
    const int index = m_Groups.GetCurSel();
    if (index != CB_ERR)
        m_Groups.GetLBText(index, group);
    return group;
}

// Row numbers of the selected entries, taken as a copy, so that callers can deselect rows while
// they walk it. The list box writes straight into the vector, which is therefore sized first and
// cut to the count returned; LB_ERR is negative and gives an empty result.
std::vector<int> CBinderyDialog::Selected(const CListBox& list) const
{
    std::vector<int> rows(kMaxSelected);
    const LRESULT n = list.SendMessage(LB_GETSELITEMS, kMaxSelected, reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return rows;
}

// Reloads all three lists. It takes no server name, so the wanted server has to be attached before
// the call. The scan of the groups also notes whether the two partner groups exist, and a missing
// one is created before it is offered in the combo box.
void CBinderyDialog::FillServer()
{
    m_Users.ResetContent();
    m_Groups.ResetContent();
    m_Members.ResetContent();
    CString dialIn, dialOut;
    dialIn.LoadString(IDS_BINDERY_DIALIN);
    dialOut.LoadString(IDS_BINDERY_DIALOUT);
    bool hasDialIn = false, hasDialOut = false;
    // A group scan searches for the text in name: each call starts from an empty one.
    char name[kBinderyNameSize] = "";
    for (BOOL more = ScanNextGroup(name, TRUE); more; more = ScanNextGroup(name, FALSE)) {
        // The brackets tell groups from users in the one list: SALES is stored as " [SALES]", and
        // OnCopy strips the marks again.
        m_Users.AddString(CString(kGroupMark) + name + "]");
        hasDialIn = hasDialIn || ktw::EqualNoCase1252(name, static_cast<const char*>(dialIn));
        hasDialOut = hasDialOut || ktw::EqualNoCase1252(name, static_cast<const char*>(dialOut));
        name[0] = '\0';
    }
    // Unlike the group scan, this one gets its last name back in the buffer at each call.
    for (BOOL more = ScanNextUser(name, TRUE); more; more = ScanNextUser(name, FALSE))
        m_Users.AddString(name);
    // From here on the flag means that the group can be used, whether it was found or has just
    // been made.
    if (!hasDialIn)
        hasDialIn = CreateBinderyGroup(dialIn);
    if (!hasDialOut)
        hasDialOut = CreateBinderyGroup(dialOut);
    if (hasDialIn) {
        m_Groups.AddString(dialIn);
        m_Groups.SetCurSel(0);
    } else {
        AfxMessageBox(IDS_BINDERY_NO_DIALIN, MB_OK);
    }
    if (hasDialOut) {
        m_Groups.AddString(dialOut);
        // The dial-out group is selected just when there is no dial-in group, which otherwise is
        // the default.
        if (!hasDialIn)
            m_Groups.SetCurSel(0);
    } else {
        AfxMessageBox(IDS_BINDERY_NO_DIALOUT, MB_OK);
    }
    // Setting the selection from code sends no CBN_SELCHANGE, so the members have to be loaded
    // here.
    if (m_Groups.GetCount() > 0)
        FillGroupMembers(ChosenGroup());
}

void CBinderyDialog::FillGroupMembers(const char* group)
{
    m_Members.ResetContent();
    char name[kBinderyNameSize] = "";
    // TRUE starts the scan and FALSE goes on with it. An empty name is left out of the list but
    // does not end the scan.
    for (BOOL more = ScanNextGroupMember(name, group, TRUE); more; more = ScanNextGroupMember(name, group, FALSE))
        if (name[0])
            m_Members.AddString(name);
    // Emptying the list drops its selection without an LBN_SELCHANGE, so OnMemberSelChange does
    // not run and the button is turned off by hand.
    m_Remove.EnableWindow(FALSE);
}

void CBinderyDialog::OnAdd()
{
    WaitCursor wait(this);
    const CString group = ChosenGroup();
    for (int row : Selected(m_Users)) {
        CString user;
        m_Users.GetText(row, user);
        if (IsGroupEntry(user))
            continue;
        // A failure is reported for this user and the loop goes on with the next one.
        if (AddUserToBinderyGroup(user, group) != 0)
            ShowFormatted(IDS_BINDERY_ADD_FAILED, user);
        // Group entries were skipped above and stay selected, so the Copy button keeps its state
        // and can still act on them.
        m_Users.SetSel(row, FALSE);
    }
    // Read back through a scan, not patched row by row, so the list shows the members the scan
    // reports, whatever failed above.
    FillGroupMembers(group);
    // SetSel from code sends no LBN_SELCHANGE either, so OnUserSelChange does not do this.
    m_Add.EnableWindow(FALSE);
}

// Adds the members of each selected group to the group chosen in the combo box. User entries in
// the selection are passed over and stay selected for Add.
void CBinderyDialog::OnCopy()
{
    WaitCursor wait(this);
    // Checked before the first scan, so a refusal brings one message and changes no group.
    if (!IsBinderySupervisor()) {
        AfxMessageBox(IDS_BINDERY_NOT_AUTHORIZED, MB_OK);
        return;
    }
    const CString target = ChosenGroup();
    for (int row : Selected(m_Users)) {
        CString entry;
        m_Users.GetText(row, entry);
        if (!IsGroupEntry(entry))
            continue;
        // Takes off the two leading marks and the closing bracket: " [SALES]" has 8 characters, so
        // Mid(2, 5) gives "SALES".
        const CString source = entry.Mid(2, entry.GetLength() - 3);
        char member[kBinderyNameSize] = "";
        for (BOOL more = ScanNextGroupMember(member, source, TRUE); more;
             more = ScanNextGroupMember(member, source, FALSE)) {
            if (!member[0])
                continue;
            const int rc = AddUserToBinderyGroup(member, target);
            // A member who is in the target group already is no failure; groups may share members.
            if (rc != 0 && rc != NW_MEMBER_ALREADY_EXISTS)
                ShowFormatted(IDS_BINDERY_ADD_FAILED, member);
        }
        m_Users.SetSel(row, FALSE);
    }
    FillGroupMembers(target);
    m_Copy.EnableWindow(FALSE);
}

void CBinderyDialog::OnRemove()
{
    WaitCursor wait(this);
    const CString group = ChosenGroup();
    // The list stays unchanged until the loop is done, so these row numbers remain valid;
    // reloading it inside the loop would shift them.
    const std::vector<int> rows = Selected(m_Members);
    for (int row : rows) {
        CString member;
        m_Members.GetText(row, member);
        if (RemoveUserFromBinderyGroup(member, group) != 0)
            ShowFormatted(IDS_BINDERY_REMOVE_FAILED, member);
    }
    if (!rows.empty())
        FillGroupMembers(group);
}

void CBinderyDialog::OnMemberSelChange() { m_Remove.EnableWindow(m_Members.GetSelCount() > 0); }

// Attaches to the chosen server, asks for a login if one is needed, and then either takes the
// server over or goes back to the previous one. The stored name and row change last, so they still
// describe the previous server on the failure path.
void CBinderyDialog::OnServerChanged()
{
    const int index = m_Servers.GetCurSel();
    if (index == CB_ERR)
        return;
    CString chosen;
    m_Servers.GetLBText(index, chosen);
    char server[kBinderyNameSize];
    CopyBinderyText(server, kBinderyNameSize, chosen);
    BOOL attached = FALSE;
    // Two results come back: zero means that no login is needed, while attached tells whether
    // there is a connection on which a login can be tried.
    bool loggedIn = AttachToServer(server, &attached) == 0;
    // A server that cannot be attached has no login to ask for.
    if (!loggedIn && attached) {
        // The count starts anew with each change of server, so that earlier failures do not use up
        // the tries.
        g_bindery.loginRetries = 0;
        INT_PTR result = IDCANCEL;
        do {
            // A new dialog for each try, three at most. IDOK and IDCANCEL end the loop at once.
            // After a third failure the result may still be IDRETRYLOGIN, which counts as not
            // logged in.
            CNetWareLoginDialog login(this);
            result = login.DoModal();
            ++g_bindery.loginRetries;
        } while (result == IDRETRYLOGIN && g_bindery.loginRetries < 3);
        loggedIn = result == IDOK;
    }
    if (!loggedIn) {
        // The lists are filled again after the old server is attached. SetCurSel sends no
        // CBN_SELCHANGE, so this handler is not entered a second time.
        AttachToServer(m_CurrentServer);
        m_Servers.SetCurSel(m_CurrentServerIndex);
        FillServer();
        return;
    }
    FillServer();
    CopyBinderyText(m_CurrentServer, kBinderyNameSize, server);
    m_CurrentServerIndex = index;
}

void CBinderyDialog::OnGroupChanged() { FillGroupMembers(ChosenGroup()); }

// Add needs at least one user in the selection and Copy at least one group. A mixed selection
// enables both, and each handler passes over the other kind. The buffer is sized by the actual
// count, so kMaxSelected does not apply here.
void CBinderyDialog::OnUserSelChange()
{
    const int count = m_Users.GetSelCount();
    std::vector<int> rows(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0)
        m_Users.SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data()));
    bool user = false, group = false;
    for (int row : rows) {
        CString text;
        m_Users.GetText(row, text);
        (IsGroupEntry(text) ? group : user) = true;
    }
    m_Add.EnableWindow(user);
    m_Copy.EnableWindow(group);
}

void CBinderyDialog::ClearMembers()
{
    // Row -1 stands for all rows in a list box with multiple selection.
    m_Members.SetSel(-1, FALSE);
    m_Remove.EnableWindow(FALSE);
}

// Runs on a double click in the members list: reads the member's number, lets the user edit it and
// writes the result back. A cancelled dialog writes nothing and leaves rc at zero, so no message
// follows.
void CBinderyDialog::OnEditDialBack()
{
    // Dial-back numbers are kept for the dial-in group's members only.
    CString dialOut;
    dialOut.LoadString(IDS_BINDERY_DIALOUT);
    if (ChosenGroup() == dialOut)
        return;
    const int count = m_Members.GetSelCount();
    if (count > 1) {
        ClearMembers();
        AfxMessageBox(IDS_DIALBACK_SELECT_ONE, MB_OK);
        return;
    }
    if (count < 1)
        return;
    CString member;
    // In a list with extended selection the caret marks the row last clicked, here the one
    // double-clicked.
    m_Members.GetText(static_cast<int>(m_Members.SendMessage(LB_GETCARETINDEX)), member);
    char number[kDialBackSize] = "";
    const BOOL hasNumber = ReadDialBackNumber(kDialBackProperty, member, number);
    CString text = number;
    // Owned by this dialog, so that the editor waits while it is open.
    CDialBackDialog dialog(this, hasNumber, text, member);
    int rc = 0;
    // Without dial-back an empty text is written in place of the number.
    if (dialog.DoModal() == IDOK)
        rc = WriteDialBackNumber(kDialBackProperty, member, dialog.DialBackRequired() ? dialog.Number() : "");
    ClearMembers();
    if (rc != 0)
        AfxMessageBox(IDS_DIALBACK_WRITE_FAILED, MB_OK);
}

// ---- the login dialog ----

BOOL CNetWareLoginDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_LOGIN_USER, "");
    SetDlgItemText(IDC_LOGIN_PASSWORD, "");
    // The limits match the buffers in OnOK, which have one more character for the closing zero:
    // 128 typed characters fit into 129.
    SendDlgItemMessage(IDC_LOGIN_USER, EM_LIMITTEXT, kBinderyNameSize);
    SendDlgItemMessage(IDC_LOGIN_PASSWORD, EM_LIMITTEXT, 128);
    return TRUE;
}

// Does not call the base class, because the dialog ends with one of three results: IDOK after a
// login, IDRETRYLOGIN when the user wants another try, otherwise IDCANCEL. The loop in
// OnServerChanged acts on them.
void CNetWareLoginDialog::OnOK()
{
    char user[kBinderyNameSize + 1] = "";
    char password[128 + 1] = "";
    ::GetDlgItemText(m_hWnd, IDC_LOGIN_USER, user, sizeof user);
    ::GetDlgItemText(m_hWnd, IDC_LOGIN_PASSWORD, password, sizeof password);
    const BOOL loggedIn = LoginToServer(user, password);
    // The buffer and the edit control each hold a copy of the password. Both are cleared before
    // the result is looked at, so neither copy lasts while the retry question is open.
    Wipe(password, sizeof password);
    SetDlgItemText(IDC_LOGIN_PASSWORD, "");
    if (loggedIn) {
        EndDialog(IDOK);
        return;
    }
    EndDialog(AfxMessageBox(IDS_LOGIN_RETRY, MB_YESNO) == IDYES ? IDRETRYLOGIN : IDCANCEL);
}

// ---- the dial-back dialog ----

BEGIN_MESSAGE_MAP(CDialBackDialog, CDialog)
ON_BN_CLICKED(IDC_DIALBACK_YES, OnYes)
ON_BN_CLICKED(IDC_DIALBACK_NO, OnNo)
ON_EN_KILLFOCUS(IDC_DIALBACK_NUMBER, OnKillFocusNumber)
END_MESSAGE_MAP()

CDialBackDialog::CDialBackDialog(CWnd* parent, BOOL dialBack, CString& number, const char* name)
    : CDialog(IDD_DIAL_BACK, parent), m_bInitialDialBack(dialBack), m_InitialNumber(number)
{
    CopyBinderyText(m_Name, sizeof m_Name, name);
}

void CDialBackDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DIALBACK_NO, m_No);
    DDX_Control(dx, IDC_DIALBACK_YES, m_Yes);
    DDX_Control(dx, IDC_DIALBACK_LABEL, m_Label);
    DDX_Control(dx, IDC_DIALBACK_NUMBER, m_Edit);
}

BOOL CDialBackDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::string caption = std::string(m_Name) + " - Dial-Back";
    SetWindowText(caption.c_str());
    // A long name widens the window so that the caption shows whole between its buttons.
    HDC dc = ::GetDC(m_hWnd);
    // The low word of the extent is the width, the high word the height.
    const int width = LOWORD(GetTextExtent(dc, caption.c_str(), static_cast<int>(caption.size())));
    ::ReleaseDC(m_hWnd, dc);
    CRect window;
    GetWindowRect(&window);
    // A caption 240 wide with buttons of 18 needs 276: a window of 260 is widened, one of 300
    // stays as it is.
    const int needed = width + 2 * GetSystemMetrics(SM_CXSIZE);
    if (needed > window.Width())
        SetWindowPos(nullptr, 0, 0, needed, window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // One less than the buffer, which also takes the closing zero in ReadNumber.
    m_Edit.LimitText(kDialBackSize - 1);
    m_bDialBack = m_bInitialDialBack;
    // The two boxes have the style BS_CHECKBOX and do not toggle by themselves, so code has to
    // keep exactly one of them checked, here and in OnYes and OnNo.
    m_Yes.SetCheck(m_bDialBack ? 1 : 0);
    m_No.SetCheck(m_bDialBack ? 0 : 1);
    EnableNumber(m_bDialBack);
    m_Edit.SetWindowText(m_bDialBack ? static_cast<const char*>(m_InitialNumber) : "");
    // Makes m_Number agree with the edit control from the start, before any focus change.
    ReadNumber();
    return TRUE;
}

void CDialBackDialog::EnableNumber(BOOL enable)
{
    m_Label.EnableWindow(enable);
    m_Edit.EnableWindow(enable);
}

void CDialBackDialog::ReadNumber() { ::GetWindowText(m_Edit.m_hWnd, m_Number, kDialBackSize); }

// Opens the number for editing but does not bring back a text that OnNo has cleared; it has to be
// typed again.
void CDialBackDialog::OnYes()
{
    EnableNumber(TRUE);
    m_bDialBack = TRUE;
    if (m_No.GetCheck())
        m_No.SetCheck(0);
    m_Yes.SetCheck(1);
}

void CDialBackDialog::OnNo()
{
    // The text must go as well as the check mark, because OnOK decides by the number alone: a
    // number left here would turn dial-back on again.
    m_Edit.SetWindowText("");
    EnableNumber(FALSE);
    m_bDialBack = FALSE;
    if (m_Yes.GetCheck())
        m_Yes.SetCheck(0);
    m_No.SetCheck(1);
}

void CDialBackDialog::OnKillFocusNumber() { ReadNumber(); }

void CDialBackDialog::OnOK()
{
    // Enter presses the default button without moving the focus, so OnKillFocusNumber may not have
    // seen the last edit.
    ReadNumber();
    // Yes with an empty number thus counts as no dial-back. This replaces what OnYes or OnNo set,
    // and the caller then writes an empty text.
    m_bDialBack = m_Number[0] != '\0';
    m_InitialNumber = m_Number;
    // Comes last, since it ends the dialog and the values the caller uses have to be settled by
    // then.
    CDialog::OnOK();
}
