// The NetWare bindery editor, dialog 1001 "NetWare 3.11 Bindery Services": the users and
// groups of a file server and the members of this edition's dial-in and dial-out groups, with
// the login dialog of a server change and the dial-back dialog of a dial-in member.
#pragma once
#include <string>
#include <vector>

#include "bindery/binderyops.h"
#include "platform/ui/framework/framework.h"

constexpr UINT IDD_BINDERY = 1001;
constexpr UINT IDD_NETWARE_LOGIN = 1002;
constexpr UINT IDD_DIAL_BACK = 1007;

constexpr UINT IDC_BINDERY_GROUPS = 1000;
constexpr UINT IDC_BINDERY_SERVERS = 1002;
constexpr UINT IDC_BINDERY_MEMBERS = 1003;
constexpr UINT IDC_BINDERY_USERS = 1004;
constexpr UINT IDC_BINDERY_ADD = 1005;
constexpr UINT IDC_BINDERY_REMOVE = 1006;
constexpr UINT IDC_BINDERY_COPY = 1007;
constexpr UINT IDC_LOGIN_USER = 1008;
constexpr UINT IDC_LOGIN_PASSWORD = 1010;
constexpr UINT IDC_DIALBACK_LABEL = 1023;
constexpr UINT IDC_DIALBACK_NUMBER = 1024;
constexpr UINT IDC_DIALBACK_YES = 1025;
constexpr UINT IDC_DIALBACK_NO = 1026;

constexpr UINT IDS_LOGIN_RETRY = 1025;
constexpr UINT IDS_BINDERY_ADD_FAILED = 1026;
constexpr UINT IDS_BINDERY_NOT_AUTHORIZED = 1027;
constexpr UINT IDS_BINDERY_REMOVE_FAILED = 1028;
constexpr UINT IDS_BINDERY_NO_DIALIN = 1031;
constexpr UINT IDS_BINDERY_NO_DIALOUT = 1032;
constexpr UINT IDS_BINDERY_DIALIN = 1033;
constexpr UINT IDS_BINDERY_DIALOUT = 1034;
constexpr UINT IDS_DIALBACK_WRITE_FAILED = 1035;
constexpr UINT IDS_DIALBACK_SELECT_ONE = 1036;

// What the login dialog ends with when the user asks to try again.
constexpr int IDRETRYLOGIN = 3;

class CBinderyDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CBinderyDialog(CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void FillServer();
    void FillGroupMembers(const char* group);
    void OnAdd();
    void OnCopy();
    void OnRemove();
    void OnMemberSelChange();
    void OnServerChanged();
    void OnGroupChanged();
    void OnUserSelChange();
    void OnEditDialBack();

    CListBox m_Users;
    CListBox m_Members;
    CComboBox m_Servers;
    CComboBox m_Groups;
    CButton m_Remove;
    CButton m_Copy;
    CButton m_Add;
    // The server the lists show: the one to return to when a change of server fails.
    char m_CurrentServer[kBinderyNameSize] = "";
    int m_CurrentServerIndex = CB_ERR;

private:
    CString ChosenGroup() const;
    // The selected rows of a list, at most 500, in list order.
    std::vector<int> Selected(const CListBox& list) const;
    void ClearMembers();
};

class CNetWareLoginDialog : public CDialog {
public:
    explicit CNetWareLoginDialog(CWnd* parent = nullptr) : CDialog(IDD_NETWARE_LOGIN, parent) {}

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CDialBackDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    // number: the number shown when dialBack is set; OK puts the number chosen there.
    CDialBackDialog(CWnd* parent, BOOL dialBack, CString& number, const char* name);

    // After OK: whether a number is required, and the number (empty when not).
    BOOL DialBackRequired() const { return m_bDialBack; }
    const char* Number() const { return m_Number; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnYes();
    void OnNo();
    void OnKillFocusNumber();

    CButton m_No;
    CButton m_Yes;
    CStatic m_Label;
    CEdit m_Edit;
    BOOL m_bDialBack = FALSE;
    char m_Number[kDialBackSize] = "";
    BOOL m_bInitialDialBack;
    CString& m_InitialNumber;
    char m_Name[128] = "";

private:
    void ReadNumber();
    void EnableNumber(BOOL enable);
};

// The dialogs and messages of the bindery editor, added to the program's resources.
bool LoadBinderyResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
