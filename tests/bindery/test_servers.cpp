// A change of server: an attachment that is logged in fills at once, one that is not asks for
// a login at most three times, and a login that fails, is cancelled or cannot be asked for
// returns to the server before.
#include "editor.h"

namespace {

using bindertest::EditorTest;
using bindertest::EditorView;
using bindertest::Lines;

const std::string kServersStore = std::string(bindertest::kStore) + "user add FS2 SUPERVISOR --password NETWARE\n";
const Lines kFs1Users = {" [K490_DIALIN]", " [K490_DIALOUT]", " [SALES]", "ANN", "BOB", "CLERK", "JOE", "SUPERVISOR"};
const char kRetry[] = "Login Unsuccessful - retry?";

class ServerTest : public EditorTest {
protected:
    // Chooses FS2 in the open editor.
    void ChooseFs2() { EXPECT_TRUE(driver.SelectComboRow(IDC_BINDERY_SERVERS, 1)); }

    // One login dialog's answer: the texts typed, then OK (or Cancel when ok is false).
    void Login(const std::string& user, const std::string& password, bool ok = true)
    {
        driver.Then([this, user, password, ok] {
            ++logins;
            EXPECT_EQ(bindertest::WindowText(driver.Active()), "Login");
            driver.SetText(IDC_LOGIN_USER, user);
            driver.SetText(IDC_LOGIN_PASSWORD, password);
            typed.push_back(bindertest::WindowText(driver.Control(IDC_LOGIN_USER)) + "/" +
                            bindertest::WindowText(driver.Control(IDC_LOGIN_PASSWORD)));
            driver.Click(ok ? IDOK : IDCANCEL);
        });
    }

    // The editor back on FS1, as it was before the change.
    void ExpectBackOnFs1()
    {
        const EditorView v = View();
        EXPECT_EQ(v.server, "FS1");
        EXPECT_EQ(v.users, kFs1Users);
        EXPECT_EQ(v.members, (Lines{"JOE"}));
    }

    int logins = 0;
    Lines typed;
};

TEST_F(ServerTest, AServerLoggedInAlreadyFillsAtOnce)
{
    Start(kServersStore + "station FS2 SUPERVISOR\n");
    const Lines before = List("FS2");
    Open([&] {
        ChooseFs2();
        const EditorView v = View();
        EXPECT_EQ(v.server, "FS2");
        EXPECT_EQ(v.users, (Lines{"CAROL", "SUPERVISOR"}));
        EXPECT_EQ(v.groups, (Lines{"K490_DIALIN", "K490_DIALOUT"}));
        // Back to FS1, still logged in there.
        EXPECT_TRUE(driver.SelectComboRow(IDC_BINDERY_SERVERS, 0));
        ExpectBackOnFs1();
    });
    EXPECT_EQ(logins, 0);
    // The supervisor got the partner groups on FS2.
    EXPECT_EQ(Since(before, "FS2").added,
              (Lines{"FS2 object 2 K490_DIALIN flag 0x00 security 0x31",
                     "FS2 object 2 K490_DIALOUT flag 0x00 security 0x31",
                     "FS2 property 2 K490_DIALIN GROUP_MEMBERS set flags 0x02 security 0x31",
                     "FS2 property 2 K490_DIALOUT GROUP_MEMBERS set flags 0x02 security 0x31"}));
}

TEST_F(ServerTest, ALoginTakesTheNameAndPasswordInCapitals)
{
    Start(kServersStore);
    Open([&] {
        Login("supervisor", "netware");
        ChooseFs2();
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(typed, Lines{"SUPERVISOR/NETWARE"});
        EXPECT_EQ(View().server, "FS2");
        EXPECT_EQ(View().users, (Lines{"CAROL", "SUPERVISOR"}));
        // The connection stays logged in: FS1 and back need no second login.
        driver.SelectComboRow(IDC_BINDERY_SERVERS, 0);
        driver.SelectComboRow(IDC_BINDERY_SERVERS, 1);
        EXPECT_EQ(logins, 1);
        EXPECT_EQ(View().server, "FS2");
    });
}

TEST_F(ServerTest, AFailedOrCancelledLoginReturnsToTheServerBefore)
{
    const struct {
        const char* name;
        int dialogs;          // login dialogs that run
        bool cancel;          // the last one is cancelled
        int answer;           // to each "retry?" box
        const char* fault;    // a line of the store, or ""
    } cases[] = {
        {"three refusals, each retried", 3, false, IDYES, ""},
        {"a refusal not retried", 1, false, IDNO, ""},
        {"a retry, then Cancel", 2, true, IDYES, ""},
        // A server that cannot be attached asks for no login.
        {"no attachment", 0, false, IDOK, "fault AttachToFileServer 0xF9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShutdownNetworkAndBindery();
        Reseed(kServersStore + c.fault);
        ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
        logins = 0;
        g_bindery.loginRetries = 0;
        Open([&] {
            for (int i = 0; i < c.dialogs; ++i) {
                const bool last = i == c.dialogs - 1;
                Login("SUPERVISOR", "WRONG", !(last && c.cancel));
                if (!(last && c.cancel))
                    driver.ExpectBox(kRetry, c.answer);
            }
            ChooseFs2();
            EXPECT_EQ(logins, c.dialogs);
            ExpectBackOnFs1();
            // The editor works on FS1 again: its bindery is the preferred one.
            Select(IDC_BINDERY_USERS, {"ANN"});
            driver.Click(IDC_BINDERY_ADD);
            EXPECT_EQ(View().members, (Lines{"ANN", "JOE"}));
        });
        EXPECT_EQ(g_bindery.loginRetries, c.dialogs);
        EXPECT_EQ(driver.PendingExpectations(), 0u);
    }
}

// The login dialog forgets the password once it is used.
class ProbeLogin : public CNetWareLoginDialog {
public:
    std::string passwordAfter = "not read";
    bool hidden = false;

protected:
    void OnOK() override
    {
        hidden = (GetWindowLong(GetDlgItem(IDC_LOGIN_PASSWORD)->m_hWnd, GWL_STYLE) & ES_PASSWORD) != 0;
        CNetWareLoginDialog::OnOK();
        passwordAfter = bindertest::WindowText(GetDlgItem(IDC_LOGIN_PASSWORD)->m_hWnd);
    }
};

TEST_F(ServerTest, TheLoginDialogClearsThePasswordOnceUsed)
{
    Start(kServersStore + "station FS2 --preferred\n");
    for (const char* password : {"WRONG", "NETWARE"}) {
        SCOPED_TRACE(password);
        const bool right = std::string(password) == "NETWARE";
        if (!right)
            driver.ExpectBox(kRetry, IDNO);
        driver.Then([&] {
            driver.SetText(IDC_LOGIN_USER, "SUPERVISOR");
            driver.SetText(IDC_LOGIN_PASSWORD, password);
            driver.Click(IDOK);
        });
        ProbeLogin login;
        EXPECT_EQ(login.DoModal(), right ? IDOK : IDCANCEL);
        EXPECT_TRUE(login.hidden);
        EXPECT_EQ(login.passwordAfter, "");
    }
}

} // namespace
