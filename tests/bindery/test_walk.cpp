// The bindery editor as a new user meets it in the console that ./run starts: the sample store
// of data/bindery-sample.txt, the NetWare client's libraries where the file search finds them,
// the Bindery command, and a session of the editor read back with `nwbindery list`.
#include "tests/app/consoletest.h"

#include "app/shared/ids.h"
#include "bindery/binderydlg.h"
#include "editor.h"
#include "platform/ipx/ipx.h"

namespace {

using bindertest::Lines;

constexpr int kSecurityPopup = 4;

// The device list's first queries wait on the clock: every turn of the IPX client moves it on.
void StepClock() { ktw::AdvanceTestClock(100); }

class WalkTest : public ConsoleTest {
protected:
    WalkTest() { ktw::ipx::SetRelinquishHook(StepClock); }
    ~WalkTest() override
    {
        CloseConsole();
        ktw::ipx::SetRelinquishHook(nullptr);
    }

    // The sample store in the test's configuration folder, as ./run seeds it.
    void SeedSample()
    {
        temp.Save("KTW_BINDERY_DB", db);
        const ktwtest::ToolResult r = ktwtest::RunTool({"--db", db, "seed", KTW_SOURCE_DIR "/data/bindery-sample.txt"});
        ASSERT_EQ(r.exit, 0) << r.err;
    }
    Lines List()
    {
        const ktwtest::ToolResult r = ktwtest::RunTool({"--db", db, "list"});
        EXPECT_EQ(r.exit, 0) << r.err;
        return ktwtest::Lines(r.out);
    }
    bool BinderyEnabled() const
    {
        HMENU m = GetSubMenu(GetMenu(app.m_pMainWnd->m_hWnd), kSecurityPopup);
        SendMessage(app.m_pMainWnd->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m),
                    MAKELPARAM(kSecurityPopup, FALSE));
        return !(GetMenuState(m, ID_BINDERY, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    int Row(int list, const std::string& text) const
    {
        return static_cast<int>(SendMessage(driver.Control(list), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(text.c_str())));
    }

    const std::string db = temp.File("bindery.db");
};

struct ClientCase {
    ktwtest::NetWareClient client;
    DWORD flags;
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << static_cast<int>(c.client); }

std::string ClientName(ktwtest::NetWareClient client)
{
    static const char* const names[] = {"None", "DriverOnly", "Full", "PartialBindery", "BrokenBindery"};
    return names[static_cast<int>(client)];
}

class WalkClientTest : public WalkTest, public ::testing::WithParamInterface<ClientCase> {};

TEST_P(WalkClientTest, OnlyABoundBinderyLibraryEnablesTheCommand)
{
    ktwtest::InstallNetWareClient(temp, GetParam().client);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.NetworkFlags(), GetParam().flags);
    EXPECT_EQ(BinderyEnabled(), GetParam().flags == (NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY));
    CloseConsole();
    // Shut down: the libraries are freed.
    EXPECT_EQ(g_network.netwareDrv, nullptr);
    EXPECT_EQ(g_network.nwNetApi, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, WalkClientTest,
    ::testing::Values(ClientCase{ktwtest::NetWareClient::None, NETSTART_MSGLIB},
                      ClientCase{ktwtest::NetWareClient::DriverOnly, NETSTART_MSGLIB | NETSTART_NETWARE_DRV},
                      ClientCase{ktwtest::NetWareClient::Full,
                                 NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY},
                      ClientCase{ktwtest::NetWareClient::PartialBindery, NETSTART_MSGLIB | NETSTART_NETWARE_DRV},
                      ClientCase{ktwtest::NetWareClient::BrokenBindery, NETSTART_MSGLIB | NETSTART_NETWARE_DRV}),
    [](const ::testing::TestParamInfo<ClientCase>& info) { return ClientName(info.param.client); });

// The console on the sample store: the editor opens on FS1 with both partner groups; BOB joins
// the dial-in group with a dial-back number and leaves the dial-out group; FS2 takes the
// supervisor's login and gets its partner groups.
TEST_F(WalkTest, ANewUsersSessionOnTheSampleStore)
{
    SeedSample();
    ktwtest::InstallNetWareClient(temp, ktwtest::NetWareClient::Full);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(BinderyEnabled());
    const Lines before = List();
    std::string dialBackCaption;
    driver.Then([&] {
        const HWND editor = driver.Active();
        EXPECT_EQ(bindertest::WindowText(editor), "NetWare 3.11 Bindery Services");
        EXPECT_EQ(GetParent(editor), app.m_pMainWnd->m_hWnd);
        std::string server, group;
        EXPECT_EQ(bindertest::ComboRows(driver.Control(IDC_BINDERY_SERVERS), &server), (Lines{"FS1", "FS2"}));
        EXPECT_EQ(server, "FS1");
        EXPECT_EQ(bindertest::ComboRows(driver.Control(IDC_BINDERY_GROUPS), &group),
                  (Lines{"K490_DIALIN", "K490_DIALOUT"}));
        EXPECT_EQ(group, "K490_DIALIN");
        EXPECT_EQ(bindertest::ListRows(driver.Control(IDC_BINDERY_MEMBERS)), (Lines{"ANN", "JOE"}));

        // BOB joins the dial-in group and gets a number.
        driver.SelectRow(IDC_BINDERY_USERS, Row(IDC_BINDERY_USERS, "BOB"));
        driver.Click(IDC_BINDERY_ADD);
        driver.Then([&] {
            dialBackCaption = bindertest::WindowText(driver.Active());
            driver.Click(IDC_DIALBACK_YES);
            driver.SetText(IDC_DIALBACK_NUMBER, "5554321");
            driver.Click(IDOK);
        });
        driver.DoubleClickRow(IDC_BINDERY_MEMBERS, Row(IDC_BINDERY_MEMBERS, "BOB"));

        // BOB leaves the dial-out group.
        driver.SelectComboRow(IDC_BINDERY_GROUPS, 1);
        EXPECT_EQ(bindertest::ListRows(driver.Control(IDC_BINDERY_MEMBERS)), (Lines{"BOB"}));
        driver.SelectRow(IDC_BINDERY_MEMBERS, 0);
        driver.Click(IDC_BINDERY_REMOVE);

        // FS2: not attached yet, so a login.
        driver.Then([&] {
            driver.SetText(IDC_LOGIN_USER, "supervisor");
            driver.SetText(IDC_LOGIN_PASSWORD, "netware");
            driver.Click(IDOK);
        });
        driver.SelectComboRow(IDC_BINDERY_SERVERS, 1);
        EXPECT_EQ(bindertest::ListRows(driver.Control(IDC_BINDERY_USERS)),
                  (Lines{" [EVERYONE]", "CAROL", "SUPERVISOR"}));
        driver.Click(IDCANCEL);
    });
    EXPECT_TRUE(driver.Command(app.m_pMainWnd->m_hWnd, ID_BINDERY));
    EXPECT_EQ(dialBackCaption, "BOB - Dial-Back");
    EXPECT_EQ(driver.PendingActions(), 0u);

    std::vector<std::string> added, removed;
    const Lines after = List();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    EXPECT_EQ(added, (Lines{"FS1 dialback BOB 5554321", "FS1 member 1 BOB GROUPS_I'M_IN 2 K490_DIALIN",
                            "FS1 member 1 BOB SECURITY_EQUALS 2 K490_DIALIN",
                            "FS1 member 2 K490_DIALIN GROUP_MEMBERS 1 BOB",
                            "FS1 property 1 BOB KORVA_DIALBACK item flags 0x00 security 0x31",
                            "FS2 object 2 K490_DIALIN flag 0x00 security 0x31",
                            "FS2 object 2 K490_DIALOUT flag 0x00 security 0x31",
                            "FS2 property 2 K490_DIALIN GROUP_MEMBERS set flags 0x02 security 0x31",
                            "FS2 property 2 K490_DIALOUT GROUP_MEMBERS set flags 0x02 security 0x31"}));
    EXPECT_EQ(removed, (Lines{"FS1 member 1 BOB GROUPS_I'M_IN 2 K490_DIALOUT",
                              "FS1 member 1 BOB SECURITY_EQUALS 2 K490_DIALOUT",
                              "FS1 member 2 K490_DIALOUT GROUP_MEMBERS 1 BOB"}));
    // The attachments and logins of the run are the console's own: the store's station is as seeded.
    EXPECT_NE(std::find(after.begin(), after.end(), "FS1 station SUPERVISOR preferred"), after.end());
}

} // namespace
