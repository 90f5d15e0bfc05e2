// The bindery editor's dialogs rendered offscreen, each saved as a picture: the editor filled
// from a seeded store, the login dialog with its hidden password, and the dial-back dialog for
// a short and a long name.
#include "bindery/binderydlg.h"
#include "bindery/netstart.h"
#include "platform/ui/core/controls.h"
#include "tests/bindery/editor.h"
#include "tests/platform/ui/qt/qtfixture.h"

#include <QImage>
#include <QWidget>

namespace {

// Photographs three dialogs without a modal loop: a test makes a dialog with Create, shows it,
// puts it into the state wanted and hands its window to Picture, then destroys it. The constructor
// installs the client, names the store through KTW_BINDERY_DB and loads the resources. The editor
// test also seeds that store and starts the network, in that order, since the library reads its
// station at the start; the login and dial-back tests do neither.
class Render : public ktwqt::QtTest {
protected:
    Render()
    {
        ktwtest::InstallNetWareClient(temp, ktwtest::NetWareClient::Full);
        temp.Save("KTW_BINDERY_DB", db);
        EXPECT_TRUE(LoadBinderyResources());
    }
    // Also runs after the tests that never started the network, and before temp, a member, is
    // destroyed.
    ~Render() override { ShutdownNetworkAndBindery(); }

    // Saves the window as name.png; answers the picture.
    static QImage Picture(HWND hwnd, const std::string& name)
    {
        Drain();
        QImage image(QString::fromStdString(Png(hwnd, name)));
        EXPECT_FALSE(image.isNull()) << name;
        return image;
    }

    ktwtest::TempConfig temp;
    // Must stay below temp: members are initialised in declaration order, and this one asks temp
    // for its path.
    const std::string db = temp.File("bindery.db");
};

TEST_F(Render, TheEditorFilled)
{
    // The result is handed out of the lambda because ASSERT_EQ returns from its function without a
    // value, so it has to stand in the test body.
    const ktwtest::ToolResult seeded = [&] {
        temp.Write("seed.txt", std::string(bindertest::kStore) +
                                   "member add FS1 K490_DIALIN ANN\nuser add FS1 CAROLINE_FROM_ACCOUNTING\n"
                                   "member add FS1 K490_DIALIN CAROLINE_FROM_ACCOUNTING\n");
        return ktwtest::RunTool({"--db", db, "seed", temp.File("seed.txt")});
    }();
    ASSERT_EQ(seeded.exit, 0) << seeded.err;
    ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
    CBinderyDialog editor;
    ASSERT_TRUE(editor.Create(IDD_BINDERY));
    editor.ShowWindow(SW_SHOW);
    const HWND users = GetDlgItem(editor.m_hWnd, IDC_BINDERY_USERS);
    // The seed adds six users and three groups to FS1, nine names in all.
    ASSERT_EQ(SendMessage(users, LB_GETCOUNT, 0, 0), 9);
    ktw::ClickListRow(users, 3);              // ANN
    // The last argument adds BOB to the selection, so the picture shows two selected rows.
    ktw::ClickListRow(users, 4, false, true); // BOB
    ktw::ClickListRow(GetDlgItem(editor.m_hWnd, IDC_BINDERY_MEMBERS), 1);
    const QImage image = Picture(editor.m_hWnd, "bindery-editor");
    EXPECT_GT(image.width(), 300);
    // The longest member's name shows whole in its list.
    auto* members = As<QWidget>(GetDlgItem(editor.m_hWnd, IDC_BINDERY_MEMBERS));
    ASSERT_NE(members, nullptr);
    EXPECT_GE(members->width(), members->fontMetrics().horizontalAdvance("CAROLINE_FROM_ACCOUNTING"));
    editor.DestroyWindow();
}

TEST_F(Render, TheLoginDialog)
{
    CNetWareLoginDialog login;
    ASSERT_TRUE(login.Create(IDD_NETWARE_LOGIN));
    login.ShowWindow(SW_SHOW);
    ktw::TypeText(GetDlgItem(login.m_hWnd, IDC_LOGIN_USER), "supervisor");
    ktw::TypeText(GetDlgItem(login.m_hWnd, IDC_LOGIN_PASSWORD), "netware");
    // The name was typed in small letters and reads back in capitals.
    EXPECT_EQ(bindertest::WindowText(GetDlgItem(login.m_hWnd, IDC_LOGIN_USER)), "SUPERVISOR");
    Picture(login.m_hWnd, "bindery-login");
    login.DestroyWindow();
}

TEST_F(Render, TheDialBackDialogForAShortAndALongName)
{
    const struct {
        const char* name;
        const char* picture;
    } cases[] = {
        {"JOE", "bindery-dialback"},
        {"CAROLINE_FROM_ACCOUNTING_AND_THE_BRANCH_OFFICES", "bindery-dialback-long"},
    };
    // Zero means no picture yet: the first case stores its width and the second must exceed it, so
    // the short name has to come first.
    int shortWidth = 0;
    for (const auto& c : cases) {
        CString number = "9,5551234";
        CDialBackDialog dialBack(nullptr, TRUE, number, c.name);
        ASSERT_TRUE(dialBack.Create(IDD_DIAL_BACK));
        dialBack.ShowWindow(SW_SHOW);
        const QImage image = Picture(dialBack.m_hWnd, c.picture);
        if (!shortWidth)
            shortWidth = image.width();
        else
            EXPECT_GT(image.width(), shortWidth);
        dialBack.DestroyWindow();
    }
}

} // namespace
