// The console's shell: the network flags and the Bindery command, the end of the Windows
// session, the command line, the document templates, dropped files, the shell's file
// types and the hidden preferences document.
#include "app/gridevents.h"
#include "app/preferences.h"
#include "bindery/binderydlg.h"
#include "consoletest.h"
#include "devices/devicetemplate.h"
#include "devices/qd2config.h"
#include "msglib/core/mlapi.h"
#include "msglib/net/ipxdrv.h"
#include "platform/ui/core/atom.h"
#include "platform/ui/core/dropfiles.h"
#include "platform/ipx/ipx.h"
#include "platform/win/regdb.h"
#include "platform/win/ticks.h"
#include "tests/bindery/netwarelibs.h"
#include "userlist/settings.h"
#include "userlist/userlistdoc.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr UINT ID_ACTIONS_DOWNLOAD = 32780;
constexpr UINT ID_ACTIONS_RESTART = 32782;
constexpr UINT ID_SECURITY_BINDERY = 32791;
constexpr UINT ID_SECURITY_ADMIN_PASSWORD = 32792;
constexpr UINT ID_OPTIONS_PREFERENCES = 32800;
constexpr int kActionsPopup = 3;
constexpr int kSecurityPopup = 4;

// The device list's first queries wait on the clock: every turn of the IPX client moves the
// test clock on.
void StepClock() { ktw::AdvanceTestClock(100); }

class ShellTest : public ConsoleTest {
protected:
    ShellTest() { ktw::ipx::SetRelinquishHook(StepClock); }
    ~ShellTest() override { ktw::ipx::SetRelinquishHook(nullptr); }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(app.m_pMainWnd); }
    // Starts without a network (OK to the question).
    void StartOffline()
    {
        CKTWApp::StartNetwork = [] { return DWORD{0}; };
        driver.ExpectBox("network protocols were not loaded", IDOK);
        ASSERT_TRUE(app.InitInstance());
    }
    // The item's state as the user sees it when the popup opens.
    bool Enabled(int popup, UINT id) const
    {
        HMENU m = GetSubMenu(GetMenu(Frame()->m_hWnd), popup);
        SendMessage(Frame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(popup, FALSE));
        return !(GetMenuState(m, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    // The documents in the MDI children, by class name, in window order.
    std::vector<std::string> Children() const
    {
        std::vector<std::string> out;
        for (CMDIChildWnd* c : Frame()->MDIChildren())
            if (c->IsWindowVisible() && c->GetActiveDocument())
                out.emplace_back(c->GetActiveDocument()->GetRuntimeClass()->m_lpszClassName);
        return out;
    }
    // File New, choosing the row of the type chooser; answers the types offered.
    std::vector<std::string> FileNew(int row)
    {
        std::vector<std::string> offered;
        driver.Then([&, row] {
            offered = Rows(driver.Control(AFX_IDC_LISTBOX));
            driver.SelectRow(AFX_IDC_LISTBOX, row);
            driver.Click(IDOK);
        });
        Frame()->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        return offered;
    }
};

// ---- network flags and the Bindery command ----

struct BinderyCase {
    ktwtest::NetWareClient client;
    DWORD flags;
    bool bindery;
};

class BinderyTest : public ShellTest, public ::testing::WithParamInterface<BinderyCase> {};

TEST_P(BinderyTest, TheBinderyCommandNeedsTheBinderyLibrary)
{
    ktwtest::InstallNetWareClient(temp, GetParam().client);
    ASSERT_TRUE(app.InitInstance()); // the network runs: no question
    EXPECT_EQ(driver.Transcript().size(), 0u);
    EXPECT_EQ(app.NetworkFlags(), GetParam().flags);
    EXPECT_EQ(Enabled(kSecurityPopup, ID_SECURITY_BINDERY), GetParam().bindery);
    if (GetParam().bindery) {
        std::string caption;
        driver.Then([&] {
            caption = Text(driver.Active());
            EXPECT_EQ(GetParent(driver.Active()), Frame()->m_hWnd);
            driver.Click(IDCANCEL);
        });
        EXPECT_TRUE(driver.Command(Frame()->m_hWnd, ID_SECURITY_BINDERY));
        EXPECT_EQ(caption, "NetWare 3.11 Bindery Services");
    }
    // The network goes down at exit, the libraries with it.
    app.ExitInstance();
    EXPECT_FALSE(MLIsInitialised());
    EXPECT_EQ(g_network.netwareDrv, nullptr);
    EXPECT_EQ(g_network.nwNetApi, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BinderyTest,
    ::testing::Values(BinderyCase{ktwtest::NetWareClient::None, NETSTART_MSGLIB, false},
                      BinderyCase{ktwtest::NetWareClient::DriverOnly, NETSTART_MSGLIB | NETSTART_NETWARE_DRV, false},
                      BinderyCase{ktwtest::NetWareClient::Full,
                                  NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY, true}));

TEST_F(ShellTest, WithoutADeviceListTheFrameDisablesTheDeviceCommands)
{
    StartOffline();
    EXPECT_FALSE(Enabled(kSecurityPopup, ID_SECURITY_BINDERY));
    // A user list is active: its window has no device commands.
    FileNew(0);
    ASSERT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc", "CKTWUserListDoc"}));
    EXPECT_FALSE(Enabled(kActionsPopup, ID_ACTIONS_DOWNLOAD));
    EXPECT_FALSE(Enabled(kActionsPopup, ID_ACTIONS_RESTART));
    EXPECT_FALSE(Enabled(kSecurityPopup, ID_SECURITY_ADMIN_PASSWORD));
    // Save As gets back its plain text.
    HMENU file = GetSubMenu(GetMenu(Frame()->m_hWnd), 0);
    ModifyMenu(file, ID_FILE_SAVE_AS, MF_BYCOMMAND | MF_STRING, ID_FILE_SAVE_AS, "Save a Copy &As...");
    Enabled(0, ID_FILE_SAVE_AS);
    char text[64] = {};
    GetMenuString(file, ID_FILE_SAVE_AS, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Save &As...");
    // Memory is scarce: only a trace line.
    ktw::ClearTraceLog();
    Frame()->SendMessage(WM_COMPACTING, 0x8000, 0);
    EXPECT_EQ(ktw::TraceLog(), (std::vector<std::string>{"OnCompacting notified - memory is scarce!!\n"}));
}

// ---- the end of the Windows session ----

TEST_F(ShellTest, TheEndOfTheSessionStopsIdleWorkAndShutsTheNetworkDownOnce)
{
    ktwtest::InstallNetWareClient(temp, ktwtest::NetWareClient::Full);
    ASSERT_TRUE(app.InitInstance());
    FileNew(0);
    CDocument* list = Frame()->GetActiveDocument();
    ASSERT_NE(list, nullptr);
    list->SetModifiedFlag();
    EXPECT_TRUE(app.OnIdle(0));

    // A document refuses: nothing changes.
    driver.ExpectBox("Save changes", IDCANCEL);
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_TRUE(app.IsIdleEnabled());
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(Children().size(), 2u);

    // Accepted: no idle work until the end comes or is called off.
    driver.ExpectBox("Save changes", IDNO);
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(3));
    Frame()->SendMessage(WM_ENDSESSION, FALSE, 0); // another program refused
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_TRUE(MLIsInitialised());
    EXPECT_EQ(Children().size(), 2u);

    // The session ends: the documents close and the network shuts down.
    driver.ExpectBox("Save changes", IDNO);
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYENDSESSION, 0, 0), TRUE);
    Frame()->SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(MLIsInitialised());
    EXPECT_FALSE(g_ipx.initialised);
    EXPECT_EQ(g_network.nwNetApi, nullptr);
    // Only once: a driver started since is left alone by a second end and by the exit.
    ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
    Frame()->SendMessage(WM_ENDSESSION, TRUE, 0);
    app.ExitInstance();
    EXPECT_TRUE(g_ipx.initialised);
    IpxDriverShutdown();
}

} // namespace
