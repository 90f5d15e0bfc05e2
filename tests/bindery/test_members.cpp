// Add, Copy and Remove: each membership is changed in its three sets or in none, the messages
// name the users that failed, and leaving the dial-in group alone drops a dial-back number.
#include "editor.h"

namespace {

using bindertest::EditorTest;
using bindertest::Lines;
using bindertest::MembershipLines;

const char kDialIn[] = "K490_DIALIN";
const char kDialOut[] = "K490_DIALOUT";

TEST_F(EditorTest, AddMakesWholeMembershipsOfTheSelectedUsers)
{
    Start(bindertest::kStore);
    // Taken once the store is seeded, so that Since(before) shows only what the editor itself
    // changed, not the rows of the seed.
    const Lines before = List();
    Open([&] {
        // A group entry among the users is passed over and stays selected.
        Select(IDC_BINDERY_USERS, {" [SALES]", "ANN", "BOB"});
        EXPECT_TRUE(driver.Click(IDC_BINDERY_ADD));
        EXPECT_EQ(View().members, (Lines{"ANN", "BOB", "JOE"}));
        // Only the group entry is still selected, and Add needs a selected user, so the button
        // goes grey.
        EXPECT_FALSE(View().add);
        const HWND users = driver.Control(IDC_BINDERY_USERS);
        // Row 2 is " [SALES]" because the bracketed groups sort ahead of the users: K490_DIALIN is
        // row 0 and K490_DIALOUT row 1. LB_GETSEL answers 0 for an unselected row and a negative
        // value for a bad index, so "greater than 0" rules out both.
        EXPECT_EQ(SendMessage(users, LB_GETSELCOUNT, 0, 0), 1);
        EXPECT_GT(SendMessage(users, LB_GETSEL, 2, 0), 0); // " [SALES]"
    });
    EXPECT_EQ(Since(before).added, bindertest::Joined({MembershipLines("FS1", kDialIn, "ANN"),
                                                       MembershipLines("FS1", kDialIn, "BOB")}));
    EXPECT_TRUE(Since(before).removed.empty());
}

TEST_F(EditorTest, AddingAMemberAgainIsReportedAndChangesNothing)
{
    Start(bindertest::kStore);
    const Lines before = List();
    // Queued before the editor opens, because the box comes up while the click on Add is still
    // being handled.
    driver.ExpectBox("Unable to add JOE to group", IDOK);
    Open([&] {
        Select(IDC_BINDERY_USERS, {"ANN", "JOE"});
        driver.Click(IDC_BINDERY_ADD);
        EXPECT_EQ(View().members, (Lines{"ANN", "JOE"}));
    });
    // JOE's failure does not undo ANN's membership, and JOE himself contributes no rows.
    EXPECT_EQ(Since(before).added, MembershipLines("FS1", kDialIn, "ANN"));
}

TEST_F(EditorTest, AddCompletesAHalfMadeMembership)
{
    Start(bindertest::kStore);
    // JOE is in the dial-in group's set, but his own sets do not hold the group.
    Sql("DELETE FROM members WHERE property IN (SELECT p.id FROM properties p JOIN objects o ON o.id = p.object "
        "WHERE o.name = 'JOE' AND p.name IN ('GROUPS_I''M_IN', 'SECURITY_EQUALS')) AND member = "
        "(SELECT id FROM objects WHERE name = 'K490_DIALIN')");
    // The snapshot must follow the deletion. Taken earlier, it would still hold JOE's two rows,
    // and restoring them would not show up as a change.
    const Lines before = List();
    Open([&] {
        Select(IDC_BINDERY_USERS, {"JOE"});
        driver.Click(IDC_BINDERY_ADD);
    });
    // Two rows rather than three, since the group's own GROUP_MEMBERS row for JOE was never
    // deleted. No message box is expected here: adding is an error only when the membership is
    // already whole.
    EXPECT_EQ(Since(before).added, (Lines{"FS1 member 1 JOE GROUPS_I'M_IN 2 K490_DIALIN",
                                          "FS1 member 1 JOE SECURITY_EQUALS 2 K490_DIALIN"}));
}

TEST_F(EditorTest, CopyAddsAGroupsMembersAndPassesOverThoseAlreadyIn)
{
    Start(bindertest::kStore);
    const Lines before = List();
    Open([&] {
        // SALES holds JOE, already a dial-out member, and ANN and BOB.
        ChooseGroup(kDialOut);
        Select(IDC_BINDERY_USERS, {" [SALES]"});
        EXPECT_TRUE(driver.Click(IDC_BINDERY_COPY));
        // JOE is skipped without a message, whereas Add reports a user who is already a member.
        EXPECT_EQ(View().members, (Lines{"ANN", "BOB", "JOE"}));
        EXPECT_FALSE(View().copy);
        // Copy uses up the group entry's selection, which is also why its button is disabled
        // again.
        EXPECT_EQ(SendMessage(driver.Control(IDC_BINDERY_USERS), LB_GETSELCOUNT, 0, 0), 0);
    });
    EXPECT_EQ(Since(before).added, bindertest::Joined({MembershipLines("FS1", kDialOut, "ANN"),
                                                       MembershipLines("FS1", kDialOut, "BOB")}));
}

TEST_F(EditorTest, CopyNeedsASupervisor)
{
    Start(std::string(bindertest::kStore) + "station FS1 CLERK --preferred\n");
    const Lines before = List();
    driver.ExpectBox("You are not authorized to perform this operation.", IDOK);
    Open([&] {
        Select(IDC_BINDERY_USERS, {" [SALES]"});
        driver.Click(IDC_BINDERY_COPY);
        // The dial-in group is the one chosen on opening. ANN and BOB, who are in SALES, would
        // appear here if any part of the copy had gone through.
        EXPECT_EQ(View().members, (Lines{"JOE"}));
    });
    EXPECT_EQ(Since(before).added, Lines{});
}

TEST_F(EditorTest, RemoveEndsWholeMembershipsAndOnlyTheDialInGroupTakesTheNumber)
{
    // JOE starts with a dial-back number. Leaving the dial-out group removes only the membership
    // rows; leaving the dial-in group also removes the number and the property that holds it.
    const struct {
        const char* group;
        Lines removed;
    } cases[] = {
        {kDialOut, MembershipLines("FS1", kDialOut, "JOE")},
        {kDialIn,
         bindertest::Joined({MembershipLines("FS1", kDialIn, "JOE"),
                             {"FS1 dialback JOE 5551234",
                              "FS1 property 1 JOE KORVA_DIALBACK item flags 0x00 security 0x31"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Each case starts from a fresh store, or JOE's removal in the first would carry over into
        // the second.
        ShutdownNetworkAndBindery();
        Reseed(bindertest::kStore);
        ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
        const Lines before = List();
        Open([&] {
            ChooseGroup(c.group);
            Select(IDC_BINDERY_MEMBERS, {"JOE"});
            EXPECT_TRUE(driver.Click(IDC_BINDERY_REMOVE));
            EXPECT_EQ(View().members, Lines{});
            EXPECT_FALSE(View().remove);
        });
        EXPECT_EQ(Since(before).removed, c.removed);
        EXPECT_EQ(Since(before).added, Lines{});
    }
}

TEST_F(EditorTest, ARefusedRemovalIsReportedAndChangesNothing)
{
    // An ordinary user may read the group but not change it.
    Start(std::string(bindertest::kStore) + "station FS1 CLERK --preferred\n");
    const Lines before = List();
    driver.ExpectBox("Unable to remove JOE from group.", IDOK);
    Open([&] {
        Select(IDC_BINDERY_MEMBERS, {"JOE"});
        driver.Click(IDC_BINDERY_REMOVE);
        EXPECT_EQ(View().members, (Lines{"JOE"}));
        // Remove ends up disabled even though JOE is still listed.
        EXPECT_FALSE(View().remove);
    });
    EXPECT_EQ(Since(before).removed, Lines{});
}

// A set refused at each of the three places: the sets changed before it are put back, the
// user is named, and the store is as it was.
TEST_F(EditorTest, ASetRefusedAnywhereLeavesTheMembershipAsItWas)
{
    // ANN is not yet a dial-in member and JOE is, so both operations have real work to do, and
    // undoing either must leave JOE as the sole member.
    const struct {
        const char* function;
        int button;
        const char* user;
        const char* message;
    } operations[] = {
        {"AddBinderyObjectToSet", IDC_BINDERY_ADD, "ANN", "Unable to add ANN to group"},
        {"DeleteBinderyObjectFromSet", IDC_BINDERY_REMOVE, "JOE", "Unable to remove JOE from group."},
    };
    for (const auto& op : operations) {
        // The skip count is how many calls succeed before the refusal. With 0 the first set fails
        // and nothing needs undoing; with 2 the third fails and two changed sets must be put back.
        for (int skip = 0; skip < 3; ++skip) {
            SCOPED_TRACE(std::string(op.function) + " after " + std::to_string(skip));
            ShutdownNetworkAndBindery();
            // The fault is a line of the store's text, so every pass needs its own seeding.
            Reseed(std::string(bindertest::kStore) + "fault " + op.function + " 0xFE --skip " +
                   std::to_string(skip) + "\n");
            ASSERT_EQ(InitNetworkAndBindery(), NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY);
            const Lines before = List();
            driver.ExpectBox(op.message, IDOK);
            Open([&] {
                Select(op.button == IDC_BINDERY_ADD ? IDC_BINDERY_USERS : IDC_BINDERY_MEMBERS, {op.user});
                driver.Click(op.button);
                EXPECT_EQ(View().members, (Lines{"JOE"}));
            });
            // Both directions are checked for both operations: an Add not fully undone leaves
            // extra rows, a Remove not fully undone leaves rows missing.
            EXPECT_EQ(Since(before).added, Lines{});
            EXPECT_EQ(Since(before).removed, Lines{});
        }
    }
}

} // namespace
