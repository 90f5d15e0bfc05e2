// Opening the bindery editor: the servers, groups, users and members it shows, the partner
// groups it makes for a supervisor and the messages of everyone else, and a store that is
// missing or unusable.
#include "editor.h"

#include <filesystem>

namespace {

using bindertest::EditorTest;
using bindertest::EditorView;
using bindertest::Lines;

TEST_F(EditorTest, OpensOnThePreferredServerWithItsGroupsUsersAndDialInMembers)
{
    Start(bindertest::kStore);
    const Lines before = List();
    Open([&] {
        const EditorView v = View();
        EXPECT_EQ(v.servers, (Lines{"FS1", "FS2"}));
        EXPECT_EQ(v.server, "FS1");
        EXPECT_EQ(v.users, (Lines{" [K490_DIALIN]", " [K490_DIALOUT]", " [SALES]", "ANN", "BOB", "CLERK", "JOE",
                                  "SUPERVISOR"}));
        EXPECT_EQ(v.groups, (Lines{"K490_DIALIN", "K490_DIALOUT"}));
        EXPECT_EQ(v.group, "K490_DIALIN");
        EXPECT_EQ(v.members, (Lines{"JOE"}));
        EXPECT_FALSE(v.add || v.copy || v.remove);
        // Another group shows its own members.
        ChooseGroup("K490_DIALOUT");
        EXPECT_EQ(View().members, (Lines{"JOE"}));
        Select(IDC_BINDERY_MEMBERS, {"JOE"});
        EXPECT_TRUE(View().remove);
        ChooseGroup("K490_DIALIN");
        EXPECT_FALSE(View().remove);
    });
    EXPECT_TRUE(Since(before).added.empty());
    EXPECT_TRUE(Since(before).removed.empty());
}

TEST_F(EditorTest, AddIsForUsersAndCopyForGroups)
{
    Start(bindertest::kStore);
    Open([&] {
        const struct {
            Lines rows;
            bool add;
            bool copy;
        } cases[] = {
            {{"ANN"}, true, false},
            {{" [SALES]"}, false, true},
            {{" [SALES]", "BOB"}, true, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.rows.front());
            Select(IDC_BINDERY_USERS, c.rows);
            EXPECT_EQ(View().add, c.add);
            EXPECT_EQ(View().copy, c.copy);
        }
    });
}

// Who opens the editor on a server without one or both partner groups.
struct GroupCase {
    const char* name;
    const char* store;  // lines after the two servers
    Lines messages;     // in order
    Lines combo;
    const char* chosen;
    Lines added;        // to `nwbindery list FS1`
};

const Lines kCreatedDialIn = {"FS1 object 2 K490_DIALIN flag 0x00 security 0x31",
                              "FS1 property 2 K490_DIALIN GROUP_MEMBERS set flags 0x02 security 0x31"};
const Lines kCreatedDialOut = {"FS1 object 2 K490_DIALOUT flag 0x00 security 0x31",
                               "FS1 property 2 K490_DIALOUT GROUP_MEMBERS set flags 0x02 security 0x31"};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupsTest : public EditorTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupsTest, ASupervisorGetsThePartnerGroupsAndOthersAreTold)
{
    const GroupCase& c = GetParam();
    Start(std::string("init\nserver add FS1\nserver add FS2\nuser add FS1 SUPERVISOR\nuser add FS1 CLERK\n"
                      "user add FS1 BOSS --supervisor-equal\n") +
          c.store);
    const Lines before = List("FS1");
    for (const std::string& m : c.messages)
        driver.ExpectBox(m, IDOK);
    Open([&] {
        const EditorView v = View();
        EXPECT_EQ(v.groups, c.combo);
        EXPECT_EQ(v.group, c.chosen);
        EXPECT_TRUE(v.members.empty());
        // Groups made now are not in the users list until the server is filled again.
        for (const std::string group : {"K490_DIALIN", "K490_DIALOUT"}) {
            const bool existed = std::find(before.begin(), before.end(),
                                           "FS1 object 2 " + group + " flag 0x00 security 0x31") != before.end();
            EXPECT_EQ(std::count(v.users.begin(), v.users.end(), " [" + group + "]"), existed ? 1 : 0) << group;
        }
    });
    EXPECT_EQ(Since(before, "FS1").added, bindertest::Sorted(c.added));
}

const char kNoDialIn[] = "Cannot create K490 Dialin group.";
const char kNoDialOut[] = "Cannot create K490 Dialout group.";

INSTANTIATE_TEST_SUITE_P(
    Editor, GroupsTest,
    ::testing::Values(
        GroupCase{"Supervisor", "station FS1 SUPERVISOR --preferred\n", {}, {"K490_DIALIN", "K490_DIALOUT"},
                  "K490_DIALIN", bindertest::Joined({kCreatedDialIn, kCreatedDialOut})},
        GroupCase{"SupervisorEqual", "station FS1 BOSS --preferred\n", {}, {"K490_DIALIN", "K490_DIALOUT"},
                  "K490_DIALIN", bindertest::Joined({kCreatedDialIn, kCreatedDialOut})},
        GroupCase{"OrdinaryUser", "station FS1 CLERK --preferred\n", {kNoDialIn, kNoDialOut}, {}, "", {}},
        GroupCase{"NotLoggedIn", "station FS1 --preferred\n", {kNoDialIn, kNoDialOut}, {}, "", {}},
        // The dial-out group alone is chosen; a group named in small letters is the group.
        GroupCase{"OrdinaryUserWithDialOut", "group add FS1 k490_dialout\nstation FS1 CLERK --preferred\n",
                  {kNoDialIn}, {"K490_DIALOUT"}, "K490_DIALOUT", {}},
        GroupCase{"OrdinaryUserWithDialIn", "group add FS1 k490_Dialin\nstation FS1 CLERK --preferred\n",
                  {kNoDialOut}, {"K490_DIALIN"}, "K490_DIALIN", {}},
        // The first group is made, the second refused by the store: only its message.
        GroupCase{"SecondGroupRefused",
                  "station FS1 SUPERVISOR --preferred\nfault CreateBinderyObject 0xF2 --skip 1\n", {kNoDialOut},
                  {"K490_DIALIN"}, "K490_DIALIN", kCreatedDialIn},
        // A group whose member set cannot be made does not count.
        GroupCase{"MemberSetRefused", "station FS1 SUPERVISOR --preferred\nfault CreateProperty 0xF2\n",
                  {kNoDialIn}, {"K490_DIALOUT"}, "K490_DIALOUT",
                  bindertest::Joined({{"FS1 object 2 K490_DIALIN flag 0x00 security 0x31"}, kCreatedDialOut})}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

// A store the library cannot use: the editor opens on nothing, says it cannot make the groups,
// stays open, and the file is left as it was.
TEST_F(EditorTest, AMissingOrUnusableStoreOpensEmptyAndIsLeftAlone)
{
    const struct {
        const char* name;
        const char* contents; // nullptr: no file
    } cases[] = {
        {"missing", nullptr},
        {"not a database", "this is not a bindery store\n"},
        {"another version", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(db);
        if (c.contents)
            temp.Write("bindery.db", c.contents);
        if (std::string(c.name) == "another version") {
            Seed(bindertest::kStore);
            Sql("UPDATE meta SET version = 2");
        }
        const std::string bytes = std::filesystem::exists(db) ? temp.Read("bindery.db") : "";
        ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
        driver.ExpectBox(kNoDialIn, IDOK);
        driver.ExpectBox(kNoDialOut, IDOK);
        Open([&] {
            const EditorView v = View();
            EXPECT_TRUE(v.servers.empty() && v.users.empty() && v.groups.empty() && v.members.empty());
            // Add and Copy have nothing to work on; the dialog stays.
            EXPECT_FALSE(v.add || v.copy || v.remove);
        });
        ShutdownNetworkAndBindery();
        EXPECT_EQ(std::filesystem::exists(db), c.contents != nullptr || std::string(c.name) == "another version");
        if (std::filesystem::exists(db)) {
            EXPECT_EQ(temp.Read("bindery.db"), bytes);
        }
    }
}

TEST_F(EditorTest, NamesOfFortySevenCharactersShowWhole)
{
    const std::string user(47, 'U');
    const std::string group = std::string(46, 'G') + "1";
    Start(std::string(bindertest::kStore) + "user add FS1 " + user + "\ngroup add FS1 " + group + "\nmember add FS1 " +
          group + " " + user + "\nmember add FS1 K490_DIALIN " + user + "\n");
    Open([&] {
        const EditorView v = View();
        EXPECT_NE(std::find(v.users.begin(), v.users.end(), " [" + group + "]"), v.users.end());
        EXPECT_NE(std::find(v.users.begin(), v.users.end(), user), v.users.end());
        EXPECT_EQ(v.members, (Lines{"JOE", user}));
    });
}

} // namespace
