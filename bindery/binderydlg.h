// The NetWare bindery editor, dialog 1001 "NetWare 3.11 Bindery Services": the users and
// groups of a file server and the members of this edition's dial-in and dial-out groups.
#pragma once
#include "platform/ui/framework/framework.h"

constexpr UINT IDD_BINDERY = 1001;
constexpr UINT IDC_BINDERY_GROUPS = 1000;
constexpr UINT IDC_BINDERY_SERVERS = 1002;
constexpr UINT IDC_BINDERY_MEMBERS = 1003;
constexpr UINT IDC_BINDERY_USERS = 1004;
constexpr UINT IDC_BINDERY_ADD = 1005;
constexpr UINT IDC_BINDERY_REMOVE = 1006;
constexpr UINT IDC_BINDERY_COPY = 1007;

class CBinderyDialog : public CDialog {
public:
    explicit CBinderyDialog(CWnd* parent = nullptr) : CDialog(IDD_BINDERY, parent) {}
};

// The dialogs and messages of the bindery editor, added to the program's resources.
bool LoadBinderyResources(HINSTANCE inst = nullptr, std::string* error = nullptr);
