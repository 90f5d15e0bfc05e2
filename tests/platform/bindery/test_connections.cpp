// Connections and logins: the store's station at start, at most 8 connections, the preferred
// one's number and information, connection ids, the password check, and a process's own
// attachments and logins that are never written back.
#include <cctype>

#include "fixture.h"

namespace {

using ktwtest::BinderyTest;

// Builds the same text that LoggedIn and ReadText return on failure, so one string comparison
// covers both a name and an error code.
std::string ErrorText(int rc) { return "error " + std::to_string(rc); }

// Servers without passwords, so that a case seeds quickly.
const char* const kPlain = "init\nserver add FS1\nserver add FS2\nuser add FS1 JOE\nuser add FS2 JOE\n";

TEST_F(BinderyTest, TheStationStartsFromTheStoresRows)
{
    // Number 0 with NW_NOT_ATTACHED means no connection is preferred, even when a row attaches
    // one. Numbers follow the order of the station rows: in the fourth case FS2 comes first and
    // takes 1, so the preferred FS1 answers 2.
    const struct {
        const char* station;
        std::uint16_t number;
        std::string loggedIn;
    } cases[] = {
        {"", 0, ErrorText(NW_NOT_ATTACHED)},
        {"station FS1\n", 0, ErrorText(NW_NOT_ATTACHED)},
        {"station FS1 --preferred\n", 1, ErrorText(NW_NOT_LOGGED_IN)},
        {"station FS2\nstation FS1 JOE --preferred\n", 2, "JOE"},
        // A later --preferred takes the mark from an earlier row.
        {"station FS1 JOE --preferred\nstation FS2 --preferred\n", 2, ErrorText(NW_NOT_LOGGED_IN)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.station);
        // Reseed unloads the library before replacing the store, so the next Lib() call loads a
        // fresh instance that starts from this case's rows.
        Reseed(std::string(kPlain) + c.station);
        EXPECT_EQ(Lib().GetConnectionNumber(), c.number);
        EXPECT_EQ(Lib().LoggedIn(), c.loggedIn);
    }
}

class Connections : public BinderyTest {
protected:
    // Seed asserts on the tool's exit code; a fatal failure here keeps the test body from running.
    void SetUp() override { Seed(ktwtest::kTwoServers); }

    std::uint32_t IdOf(const char* name, std::uint16_t type)
    {
        // 0xFFFFFFFF starts a scan from the beginning, so the first match for the name and type
        // puts its id here.
        std::uint32_t id = 0xFFFFFFFF;
        char found[48];
        EXPECT_EQ(Lib().ScanBinderyObject(name, type, &id, found, nullptr, nullptr, nullptr, nullptr), 0);
        return id;
    }
};

TEST_F(Connections, ThePreferredConnectionAnswersItsNumberAndLogin)
{
    ASSERT_EQ(Lib().GetConnectionNumber(), 1);
    char name[48] = "x";
    std::uint16_t type = 0;
    std::uint32_t id = 0;
    std::uint8_t time[7] = {};
    ASSERT_EQ(Lib().GetConnectionInformation(1, name, &type, &id, time), 0);
    EXPECT_STREQ(name, "SUPERVISOR");
    EXPECT_EQ(type, NW_OT_USER);
    EXPECT_EQ(id, IdOf("SUPERVISOR", NW_OT_USER));
    EXPECT_GE(time[1], 1); // month
    EXPECT_LE(time[1], 12);
    EXPECT_GE(time[2], 1); // day
    // The byte is unsigned, so weekdays 0 to 6 need no lower bound check.
    EXPECT_LE(time[6], 6); // weekday
    // No other connection of this station is on the preferred server.
    EXPECT_EQ(Lib().GetConnectionInformation(2, name, &type, &id, time), NW_NO_SUCH_CONNECTION);
    // The three variables still hold SUPERVISOR's values from the successful call, so these checks
    // show that a failed call clears its outputs.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(type, 0);
    EXPECT_EQ(id, 0u);
}

TEST_F(Connections, GetConnectionIdAnswersOnlyForAnAttachment)
{
    const struct {
        const char* server;
        int result;
        std::uint16_t id;
    } cases[] = {
        {"FS1", 0, 1},
        {"fs1", 0, 1},
        {"FS2", NW_NOT_ATTACHED, 0},
        {"NOWHERE", NW_NOT_ATTACHED, 0},
        {"", NW_BAD_ARGUMENT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        // No case expects 77, so a 0 afterwards proves that the failing call wrote the id itself.
        std::uint16_t id = 77;
        EXPECT_EQ(Lib().GetConnectionID(c.server, &id), c.result);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(Connections, AnAttachmentBecomesPreferredOnlyWhenSet)
{
    std::uint16_t fs2 = 0, again = 0;
    ASSERT_EQ(Lib().AttachToFileServer("fs2", &fs2), 0);
    EXPECT_EQ(fs2, 2);
    // A second attach to the same server, in whatever letter case, returns the existing connection
    // instead of taking another number.
    EXPECT_EQ(Lib().AttachToFileServer("FS2", &again), 0);
    EXPECT_EQ(again, fs2);
    std::uint16_t id = 0;
    EXPECT_EQ(Lib().GetConnectionID("FS2", &id), 0);
    EXPECT_EQ(id, fs2);
    EXPECT_EQ(Lib().GetConnectionNumber(), 1);

    // LoginToFileServer takes no connection argument and works on the preferred one, so FS2 must
    // be set before CAROL, who exists only there, can log in.
    Lib().SetPreferredConnectionID(fs2);
    EXPECT_EQ(Lib().GetConnectionNumber(), fs2);
    EXPECT_EQ(Lib().LoggedIn(), ErrorText(NW_NOT_LOGGED_IN));
    ASSERT_EQ(Lib().LoginToFileServer("carol", NW_OT_USER, ""), 0);
    EXPECT_EQ(Lib().LoggedIn(), "CAROL");
    // Each connection keeps its own login.
    Lib().SetPreferredConnectionID(1);
    EXPECT_EQ(Lib().LoggedIn(), "SUPERVISOR");

    std::uint16_t none = 77;
    // An unknown server is NW_NO_SUCH_OBJECT when attaching, whereas GetConnectionID answers
    // NW_NOT_ATTACHED for the same name.
    EXPECT_EQ(Lib().AttachToFileServer("NOWHERE", &none), NW_NO_SUCH_OBJECT);
    EXPECT_EQ(none, 0);
}

TEST_F(Connections, WithoutAPreferredConnectionNothingIsAttached)
{
    // An id without an attachment clears the preference rather than leaving connection 1 in place.
    Lib().SetPreferredConnectionID(5); // no such attachment
    EXPECT_EQ(Lib().GetConnectionNumber(), 0);
    EXPECT_EQ(Lib().LoggedIn(), ErrorText(NW_NOT_ATTACHED));
    // Scan stops at the first non-zero result and also checks that the name was cleared, so an
    // empty list means the very first call failed.
    EXPECT_EQ(Lib().Scan("*", NW_OT_USER), std::vector<std::string>{});
    EXPECT_EQ(Lib().IsBinderyObjectInSet("K490_DIALIN", NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER),
              NW_NOT_ATTACHED);
    // ANN has no password and could log in with this one on FS1, so the refusal comes from the
    // missing connection.
    EXPECT_EQ(Lib().LoginToFileServer("ANN", NW_OT_USER, ""), NW_NOT_ATTACHED);
    EXPECT_EQ(Lib().CreateBinderyObject("NEW", NW_OT_GROUP, 0, 0x31), NW_NOT_ATTACHED);
    EXPECT_EQ(Lib().DeleteProperty("JOE", NW_OT_USER, "KORVA_DIALBACK"), NW_NOT_ATTACHED);
    EXPECT_EQ(Lib().ReadText("JOE", NW_OT_USER, "KORVA_DIALBACK"), ErrorText(NW_NOT_ATTACHED));
    // The connections stay: setting one again brings the bindery back.
    Lib().SetPreferredConnectionID(1);
    EXPECT_EQ(Lib().ReadText("JOE", NW_OT_USER, "KORVA_DIALBACK"), "5551234");
}

TEST_F(BinderyTest, AStationHoldsAtMostEightConnections)
{
    // Nine servers are one more than the limit, and with no station row the ids start at 1.
    std::string script = "init\n";
    for (int i = 1; i <= 9; ++i)
        script += "server add S" + std::to_string(i) + "\n";
    Seed(script);
    for (std::uint16_t i = 1; i <= 8; ++i) {
        std::uint16_t id = 0;
        ASSERT_EQ(Lib().AttachToFileServer(("S" + std::to_string(i)).c_str(), &id), 0);
        EXPECT_EQ(id, i);
    }
    std::uint16_t id = 77;
    EXPECT_EQ(Lib().AttachToFileServer("S9", &id), NW_NO_FREE_CONNECTION);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Lib().GetConnectionID("S9", &id), NW_NOT_ATTACHED);
    // S3 already holds connection 3, so attaching to it succeeds even with all eight in use.
    EXPECT_EQ(Lib().AttachToFileServer("S3", &id), 0);
    EXPECT_EQ(id, 3);
}

TEST_F(Connections, ALoginChecksThePasswordsDigest)
{
    const struct {
        const char* user;
        std::uint16_t type;
        const char* password;
        int result;
    } cases[] = {
        {"JOE", NW_OT_USER, "joe", 0},
        {"joe", NW_OT_USER, "JoE", 0}, // the password is upper-cased too
        {"JOE", NW_OT_USER, "jo", NW_BAD_PASSWORD},
        {"JOE", NW_OT_USER, "joe ", NW_BAD_PASSWORD},
        {"JOE", NW_OT_USER, "", NW_BAD_PASSWORD},
        {"SUPERVISOR", NW_OT_USER, "SECRET", 0},
        {"SUPERVISOR", NW_OT_USER, "joe", NW_BAD_PASSWORD},
        // Without a password a user logs in with the empty one only; other objects never.
        {"ANN", NW_OT_USER, "", 0},
        {"ANN", NW_OT_USER, "x", NW_BAD_PASSWORD},
        {"SALES", NW_OT_GROUP, "", NW_BAD_PASSWORD},
        {"FS1", NW_OT_FILE_SERVER, "", NW_BAD_PASSWORD},
        // An unknown name is refused as a wrong password is.
        {"NOBODY", NW_OT_USER, "", NW_BAD_PASSWORD},
        {"JOE", NW_OT_GROUP, "joe", NW_BAD_PASSWORD},
    };
    // One library instance serves all the cases, so the login carries over: after JOE's first
    // success, the refused rows still expect JOE until SUPERVISOR logs in.
    std::string expected = "SUPERVISOR";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.password);
        EXPECT_EQ(Lib().LoginToFileServer(c.user, c.type, c.password), c.result);
        // A refused login leaves the connection as it was.
        if (c.result == 0) {
            expected = c.user;
            // The library reports the name in upper case, so "joe" is expected as "JOE". The cast
            // to unsigned char keeps toupper defined for negative char values.
            for (char& ch : expected)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(Lib().LoggedIn(), expected);
    }
    // A null password is a bad argument, unlike the empty string, which is compared as a password.
    EXPECT_EQ(Lib().LoginToFileServer("JOE", NW_OT_USER, nullptr), NW_BAD_ARGUMENT);
}

TEST_F(Connections, AttachmentsAndLoginsAreThisProcesssOwn)
{
    // The store's whole contents are kept, so any write caused by the attach, the preference or
    // the login would show in the comparison.
    const std::string before = temp.Read("bindery.db");
    std::uint16_t fs2 = 0;
    ASSERT_EQ(Lib().AttachToFileServer("FS2", &fs2), 0);
    Lib().SetPreferredConnectionID(fs2);
    ASSERT_EQ(Lib().LoginToFileServer("CAROL", NW_OT_USER, ""), 0);
    EXPECT_EQ(temp.Read("bindery.db"), before);
    // A second process starts from the store's station again.
    Reload();
    EXPECT_EQ(Lib().GetConnectionNumber(), 1);
    EXPECT_EQ(Lib().LoggedIn(), "SUPERVISOR");
    std::uint16_t id = 0;
    EXPECT_EQ(Lib().GetConnectionID("FS2", &id), NW_NOT_ATTACHED);
}

} // namespace
