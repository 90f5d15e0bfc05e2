// The bindery editor under test: a store of the test's own seeded by the nwbindery tool, the
// built "nwnetapi.dll" found in the test's system folder and bound by the network start-up as
// the console binds it, and the editor's dialogs driven by the test driver. What the editor
// did is read back with `nwbindery list`.
#pragma once
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bindery/binderydlg.h"
#include "bindery/netstart.h"
#include "netwarelibs.h"
#include "platform/ui/core/testdriver.h"
#include "tests/platform/bindery/fixture.h"

namespace bindertest {

using Lines = std::vector<std::string>;

// Two file servers. On FS1 the supervisor, an ordinary user CLERK, JOE in both partner groups
// with a dial-back number, ANN and BOB in SALES only; FS2 has a user and no partner groups.
// The workstation is attached to FS1 as the supervisor. No password is set: logins are tested
// where they are needed, each costing a key derivation.
inline const char* const kStore = R"(init
server add FS1
server add FS2
user add FS1 SUPERVISOR
user add FS1 CLERK
user add FS1 JOE
user add FS1 ANN
user add FS1 BOB
group add FS1 SALES
group add FS1 K490_DIALIN
group add FS1 K490_DIALOUT
member add FS1 SALES JOE
member add FS1 SALES ANN
member add FS1 SALES BOB
member add FS1 K490_DIALIN JOE
member add FS1 K490_DIALOUT JOE
dialback FS1 JOE 5551234
user add FS2 CAROL
station FS1 SUPERVISOR --preferred
)";

// The lines one membership adds to `nwbindery list`.
inline Lines MembershipLines(const std::string& server, const std::string& group, const std::string& user)
{
    return {server + " member 1 " + user + " GROUPS_I'M_IN 2 " + group,
            server + " member 1 " + user + " SECURITY_EQUALS 2 " + group,
            server + " member 2 " + group + " GROUP_MEMBERS 1 " + user};
}

inline Lines Sorted(Lines lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline Lines Joined(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return Sorted(all);
}

// What the dialog shows.
struct EditorView {
    Lines servers;
    std::string server;
    Lines users;
    Lines groups;
    std::string group;
    Lines members;
    bool add = false;
    bool copy = false;
    bool remove = false;
};

// The rows of a list box or of a combo box's list, by that control's messages.
struct RowMessages {
    UINT count, length, text;
};
constexpr RowMessages kListMessages = {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT};
constexpr RowMessages kComboMessages = {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT};

inline Lines Rows(HWND control, const RowMessages& m)
{
    Lines rows;
    const int n = static_cast<int>(SendMessage(control, m.count, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::string text(static_cast<std::size_t>(SendMessage(control, m.length, i, 0)), '\0');
        SendMessage(control, m.text, i, reinterpret_cast<LPARAM>(text.data()));
        rows.push_back(text);
    }
    return rows;
}

inline Lines ListRows(HWND list) { return Rows(list, kListMessages); }

inline Lines ComboRows(HWND combo, std::string* chosen)
{
    const Lines rows = Rows(combo, kComboMessages);
    const int sel = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
    *chosen = sel >= 0 && sel < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(sel)] : "";
    return rows;
}

inline std::string WindowText(HWND w)
{
    char text[256] = "";
    GetWindowText(w, text, sizeof text);
    return text;
}

class EditorTest : public ktwtest::BinderyTest {
protected:
    EditorTest() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        ktwtest::InstallNetWareClient(temp, ktwtest::NetWareClient::Full);
        EXPECT_TRUE(LoadBinderyResources());
    }
    ~EditorTest() override { ShutdownNetworkAndBindery(); }

    // The store of script, and the network started on it: the library reads its station then.
    void Start(const std::string& script)
    {
        Seed(script);
        ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
    }

    // Opens the editor, runs whileOpen once it waits for the user, then closes it.
    void Open(const std::function<void()>& whileOpen)
    {
        driver.Then([&] {
            whileOpen();
            driver.Click(IDCANCEL);
        });
        CBinderyDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }

    // The view of the dialog that is active (the editor while no other dialog runs).
    EditorView View() const
    {
        EditorView v;
        v.servers = ComboRows(driver.Control(IDC_BINDERY_SERVERS), &v.server);
        v.users = ListRows(driver.Control(IDC_BINDERY_USERS));
        v.groups = ComboRows(driver.Control(IDC_BINDERY_GROUPS), &v.group);
        v.members = ListRows(driver.Control(IDC_BINDERY_MEMBERS));
        v.add = IsWindowEnabled(driver.Control(IDC_BINDERY_ADD));
        v.copy = IsWindowEnabled(driver.Control(IDC_BINDERY_COPY));
        v.remove = IsWindowEnabled(driver.Control(IDC_BINDERY_REMOVE));
        return v;
    }

    // Selects the rows of a list with these texts (the first plainly, the others added).
    void Select(int list, const Lines& texts)
    {
        bool first = true;
        for (const std::string& t : texts) {
            const int row = static_cast<int>(
                SendMessage(driver.Control(list), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(t.c_str())));
            ASSERT_GE(row, 0) << t;
            driver.SelectRow(list, row, false, !first);
            first = false;
        }
    }
    void ChooseGroup(const std::string& group)
    {
        std::string chosen;
        const Lines rows = ComboRows(driver.Control(IDC_BINDERY_GROUPS), &chosen);
        const auto it = std::find(rows.begin(), rows.end(), group);
        ASSERT_NE(it, rows.end()) << group;
        driver.SelectComboRow(IDC_BINDERY_GROUPS, static_cast<int>(it - rows.begin()));
    }

    // The lines `nwbindery list [server]` gained and lost since before.
    struct Change {
        Lines added;
        Lines removed;
    };
    Change Since(const Lines& before, const std::string& server = "")
    {
        const Lines after = List(server);
        Change c;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(c.added));
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(c.removed));
        return c;
    }

    // A statement run on the store by the sqlite3 shell, for states the tool does not make.
    std::string Sql(const std::string& statement)
    {
        int status = 0;
        const std::string out =
            ktwtest::RunCommand("sqlite3 " + ktwtest::ShellQuote(db) + " " + ktwtest::ShellQuote(statement), &status);
        EXPECT_EQ(status, 0) << statement;
        return out;
    }

    ktw::TestDriver driver;
};

} // namespace bindertest
