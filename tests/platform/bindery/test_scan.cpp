// Scans and names: the objects of the asked type in rising id, then a non-zero result;
// wildcards and names without regard to case; every file server in every bindery; only what
// the caller may read.
#include "fixture.h"

namespace {

using ktwtest::BinderyTest;
using Names = std::vector<std::string>;

class Scan : public BinderyTest {
protected:
    void SetUp() override { Seed(ktwtest::kTwoServers); }

    // Attaches to server, makes it preferred and logs in as user (no password) unless empty.
    void UseServer(const char* server, const char* user)
    {
        std::uint16_t id = 0;
        ASSERT_EQ(Lib().AttachToFileServer(server, &id), 0);
        Lib().SetPreferredConnectionID(id);
        if (*user) {
            ASSERT_EQ(Lib().LoginToFileServer(user, NW_OT_USER, ""), 0);
        }
    }
};

TEST_F(Scan, GivesTheObjectsOfTheAskedTypeInRisingIdThenEnds)
{
    const struct {
        const char* pattern;
        std::uint16_t type;
        Names names;
    } cases[] = {
        {"*", NW_OT_USER, {"SUPERVISOR", "BOSS", "JOE", "ANN"}},
        {"*", NW_OT_GROUP, {"K490_DIALIN", "SALES"}},
        {"*", NW_OT_FILE_SERVER, {"FS1", "FS2"}},
        {"*", NW_OT_WILD, {"FS1", "FS2", "SUPERVISOR", "BOSS", "JOE", "ANN", "K490_DIALIN", "SALES"}},
        {"joe", NW_OT_USER, {"JOE"}},
        {"k490_Dialin", NW_OT_GROUP, {"K490_DIALIN"}},
        {"*O*", NW_OT_USER, {"SUPERVISOR", "BOSS", "JOE"}},
        {"?NN", NW_OT_USER, {"ANN"}},
        {"S*R", NW_OT_USER, {"SUPERVISOR"}},
        {"JOE", NW_OT_GROUP, {}},
        {"NOBODY", NW_OT_USER, {}},
        {"*", 0x0100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " type " + std::to_string(c.type));
        EXPECT_EQ(Lib().Scan(c.pattern, c.type), c.names);
    }
}

TEST_F(Scan, AnswersEachObjectsFlagSecurityAndProperties)
{
    const struct {
        const char* name;
        std::uint16_t type;
        std::uint8_t security;
        std::uint8_t hasProperties;
    } cases[] = {
        {"JOE", NW_OT_USER, 0x31, 0xFF},
        {"SALES", NW_OT_GROUP, 0x31, 0xFF},
        {"FS2", NW_OT_FILE_SERVER, 0x40, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t id = 0xFFFFFFFF;
        char name[48];
        std::uint16_t type = 0;
        std::uint8_t props = 0x55, flag = 0x55, security = 0;
        ASSERT_EQ(Lib().ScanBinderyObject(c.name, c.type, &id, name, &type, &props, &flag, &security), 0);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(security, c.security);
        EXPECT_EQ(props, c.hasProperties);
        // Going on from the object finds no second one of that name.
        EXPECT_EQ(Lib().ScanBinderyObject(c.name, c.type, &id, name, &type, &props, &flag, &security),
                  NW_NO_SUCH_OBJECT);
        EXPECT_STREQ(name, "");
    }
}

TEST_F(Scan, EveryFileServerIsInEveryBindery)
{
    UseServer("fs2", "SUPERVISOR");
    EXPECT_EQ(Lib().Scan("*", NW_OT_FILE_SERVER), (Names{"FS1", "FS2"}));
    EXPECT_EQ(Lib().Scan("*", NW_OT_USER), (Names{"SUPERVISOR", "CAROL"}));
    // The store is read at every call: a server added while the library runs is there at once.
    ASSERT_EQ(ktwtest::RunTool({"--db", db, "server", "add", "FS3"}).exit, 0);
    EXPECT_EQ(Lib().Scan("*", NW_OT_FILE_SERVER), (Names{"FS1", "FS2", "FS3"}));
    std::uint16_t fs1 = 0;
    ASSERT_EQ(Lib().GetConnectionID("FS1", &fs1), 0);
    Lib().SetPreferredConnectionID(fs1);
    EXPECT_EQ(Lib().Scan("*", NW_OT_FILE_SERVER), (Names{"FS1", "FS2", "FS3"}));
}

TEST_F(Scan, ShowsOnlyWhatTheCallerMayRead)
{
    // Attached, not logged in: only objects that anyone may read (the file servers).
    UseServer("FS2", "");
    EXPECT_EQ(Lib().Scan("*", NW_OT_FILE_SERVER), (Names{"FS1", "FS2"}));
    EXPECT_EQ(Lib().Scan("*", NW_OT_USER), Names{});
    EXPECT_EQ(Lib().Scan("*", NW_OT_WILD), (Names{"FS1", "FS2"}));
    // An ordinary user reads the users and groups (security 0x31).
    ASSERT_EQ(Lib().LoginToFileServer("CAROL", NW_OT_USER, ""), 0);
    EXPECT_EQ(Lib().Scan("*", NW_OT_USER), (Names{"SUPERVISOR", "CAROL"}));
}

TEST_F(Scan, NamesAreComparedWithoutRegardToCase)
{
    EXPECT_EQ(Lib().IsBinderyObjectInSet("k490_dialin", NW_OT_GROUP, "group_members", "Joe", NW_OT_USER), 0);
    EXPECT_EQ(Lib().ReadText("joe", NW_OT_USER, "Korva_DialBack"), "5551234");
    std::uint16_t id = 0;
    EXPECT_EQ(Lib().GetConnectionID("fs1", &id), 0);
    EXPECT_EQ(Lib().CreateBinderyObject("sales", NW_OT_GROUP, 0, 0x31), NW_OBJECT_EXISTS);
    ASSERT_EQ(Lib().CreateBinderyObject("Mixed_Case", NW_OT_GROUP, 0, 0x31), 0);
    EXPECT_EQ(Lib().Scan("mixed*", NW_OT_GROUP), Names{"MIXED_CASE"});
}

TEST_F(Scan, NamesHoldUpTo47Characters)
{
    const std::string longest(47, 'L');
    ASSERT_EQ(Lib().CreateBinderyObject(longest.c_str(), NW_OT_USER, 0, 0x31), 0);
    EXPECT_EQ(Lib().Scan("L*", NW_OT_USER), Names{longest});
    const std::string tooLong(48, 'L');
    const char* bad[] = {tooLong.c_str(), "", "TWO WORDS", "TAB\tBED", "STAR*", "ASK?"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Lib().CreateBinderyObject(name, NW_OT_USER, 0, 0x31), NW_BAD_ARGUMENT);
        EXPECT_EQ(Lib().IsBinderyObjectInSet(name, NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER),
                  NW_BAD_ARGUMENT);
    }
    std::uint32_t id = 0xFFFFFFFF;
    char name[48];
    EXPECT_EQ(Lib().ScanBinderyObject(tooLong.c_str(), NW_OT_USER, &id, name, nullptr, nullptr, nullptr, nullptr),
              NW_BAD_ARGUMENT);
    EXPECT_EQ(Lib().ScanBinderyObject(nullptr, NW_OT_USER, &id, name, nullptr, nullptr, nullptr, nullptr),
              NW_BAD_ARGUMENT);
    EXPECT_EQ(Lib().ScanBinderyObject("*", NW_OT_USER, nullptr, name, nullptr, nullptr, nullptr, nullptr),
              NW_BAD_ARGUMENT);
}

} // namespace
