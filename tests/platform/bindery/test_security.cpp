// What the bindery lets each caller do: the security byte's read and write nibbles on objects,
// properties and sets, set membership with 233 for a member already there, item segments, and
// a code of its own for every refusal.
#include <algorithm>
#include <functional>
#include <set>

#include "fixture.h"

namespace {

using ktwtest::BinderyTest;
using ktwtest::NwNetApi;

// Acts through the library as callers of different rank and compares the answers with tables of
// expected results. A test starts from a freshly seeded two-server store with the station logged
// in to FS1 as SUPERVISOR. A later login replaces that caller, so steps that need the supervisor
// come before the logins. Codes are compared exactly, because an object the caller may not read
// answers as missing, while one he may read but not write answers with a refusal. Two tests also
// check the outcome in the tool's listing.
class Security : public BinderyTest {
protected:
    void SetUp() override { Seed(ktwtest::kTwoServers); }
};

// As SUPERVISOR, BOSS (supervisor-equal), JOE (the object itself) and ANN (another user), on
// properties of JOE with each security byte: y for allowed, n for NW_NO_PRIVILEGE.
TEST_F(Security, TheNibblesRuleReadsAndWritesOfPropertiesAndSets)
{
    // The low nibble is the level needed to read and the high nibble the level needed to write: 0
    // anyone, 1 anyone logged in, 2 the object itself, 3 a supervisor, 4 none of these callers. So
    // 0x31 gives JOE "yn", as he reads at level 1 but does not reach level 3 to write, and 0x13
    // turns that round to "ny".
    const struct {
        std::uint8_t security;
        const char* expected; // read and write for SUPERVISOR, BOSS, JOE, ANN
    } cases[] = {
        {0x00, "yy yy yy yy"}, {0x11, "yy yy yy yy"}, {0x22, "yy yy yy nn"}, {0x33, "yy yy nn nn"},
        {0x44, "nn nn nn nn"}, {0x31, "yy yy yn yn"}, {0x13, "yy yy ny ny"}, {0x32, "yy yy yn nn"},
    };
    // std::to_string takes the byte as an int, so the names carry the value in decimal: 0x31 gives
    // I49 and S49. The eight values differ, so no two names collide on JOE.
    auto item = [](std::uint8_t sec) { return "I" + std::to_string(sec); };
    auto set = [](std::uint8_t sec) { return "S" + std::to_string(sec); };
    // Made while the station is still SUPERVISOR, because adding a property to JOE needs write
    // level 3, which JOE and ANN do not reach.
    for (const auto& c : cases) {
        ASSERT_EQ(Lib().CreateProperty("JOE", NW_OT_USER, item(c.security).c_str(), 0, c.security), 0);
        ASSERT_EQ(Lib().CreateProperty("JOE", NW_OT_USER, set(c.security).c_str(), NW_PF_SET, c.security), 0);
    }
    // A null password means no login: the first row uses the station as seeded. SUPERVISOR has to
    // stay first, because the logins that follow replace it and the loop does not go back.
    const struct {
        const char* user;
        const char* password;
    } callers[] = {{"SUPERVISOR", nullptr}, {"BOSS", ""}, {"JOE", "joe"}, {"ANN", ""}};
    for (int who = 0; who < 4; ++who) {
        if (callers[who].password) {
            ASSERT_EQ(Lib().LoginToFileServer(callers[who].user, NW_OT_USER, callers[who].password), 0);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(callers[who].user) + " on security " + std::to_string(c.security));
            // A caller takes three characters of the string, two letters and a space. For JOE,
            // where who is 2, read is at index 6 and write at index 7.
            const bool read = c.expected[who * 3] == 'y';
            const bool write = c.expected[who * 3 + 1] == 'y';
            const int refused = NW_NO_PRIVILEGE;
            const std::string i = item(c.security), s = set(c.security);
            std::uint8_t value[128] = {'v'};
            // The write comes before the read, so a caller who may only read finds what SUPERVISOR
            // left in segment 1. For 0x44 nobody has written anything, and the read still has to
            // answer NW_NO_PRIVILEGE, not a missing segment.
            EXPECT_EQ(Lib().WritePropertyValue("JOE", NW_OT_USER, i.c_str(), 1, value, 0), write ? 0 : refused);
            EXPECT_EQ(Lib().ReadPropertyValue("JOE", NW_OT_USER, i.c_str(), 1, value, nullptr, nullptr),
                      read ? 0 : refused); // what may be read, the supervisor wrote first
            // The set keeps SALES from one caller to the next, so an allowed add gives 0 for the
            // first and NW_MEMBER_ALREADY_EXISTS for those after. Both show that the caller got
            // past the write nibble.
            const int added = Lib().AddBinderyObjectToSet("JOE", NW_OT_USER, s.c_str(), "SALES", NW_OT_GROUP);
            EXPECT_TRUE(write ? (added == 0 || added == NW_MEMBER_ALREADY_EXISTS) : added == refused) << added;
            // Being allowed to ask is what counts, so a plain no from the set passes too. With
            // 0x13 JOE may add SALES but must be refused when he asks whether it is there.
            const int in = Lib().IsBinderyObjectInSet("JOE", NW_OT_USER, s.c_str(), "SALES", NW_OT_GROUP);
            EXPECT_TRUE(read ? (in == 0 || in == NW_NO_SUCH_MEMBER) : in == refused) << in;
        }
    }
}

TEST_F(Security, AnObjectsNibblesRuleWhoFindsItAndWhoAddsProperties)
{
    // Made by the supervisor: one anyone may read and write, one only a supervisor may read,
    // and a user only it (or a supervisor) may read.
    ASSERT_EQ(Lib().CreateBinderyObject("OPEN", 0x100, 0, 0x00), 0);
    // Read level 3 with write level 0: a caller who cannot read the object does not find it, so
    // the open write nibble does not help him. That is why ANN gets NW_NO_SUCH_OBJECT below and
    // not NW_NO_PRIVILEGE.
    ASSERT_EQ(Lib().CreateBinderyObject("HIDDEN", 0x100, 0, 0x03), 0);
    // This user gets no password, and the login below with an empty one has to succeed.
    ASSERT_EQ(Lib().CreateBinderyObject("SELFISH", NW_OT_USER, 0, 0x22), 0);
    // The scan gives rising ids, so OPEN, made first, comes before HIDDEN. BOSS sees SELFISH as a
    // supervisor and SELFISH sees itself through level 2; ANN is neither.
    const struct {
        const char* user;
        std::vector<std::string> others;
        bool seesSelfish;
        int createOnJoe; // JOE's object security is 0x31
        int createObject;
    } cases[] = {
        {"BOSS", {"OPEN", "HIDDEN"}, true, 0, 0},
        {"ANN", {"OPEN"}, false, NW_NO_PRIVILEGE, NW_NO_PRIVILEGE},
        {"SELFISH", {"OPEN"}, true, NW_NO_PRIVILEGE, NW_NO_PRIVILEGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        ASSERT_EQ(Lib().LoginToFileServer(c.user, NW_OT_USER, ""), 0);
        EXPECT_EQ(Lib().Scan("*", 0x100), c.others);
        EXPECT_EQ(Lib().Scan("SELFISH", NW_OT_USER).size(), c.seesSelfish ? 1u : 0u);
        // One name per caller: with a shared name the second caller would get NW_PROPERTY_EXISTS
        // on OPEN instead of 0.
        const std::string name = std::string("P_") + c.user;
        EXPECT_EQ(Lib().CreateProperty("OPEN", 0x100, name.c_str(), 0, 0), 0);
        // Two names in others mean that HIDDEN is visible to this caller, so the same field tells
        // which answer to expect.
        EXPECT_EQ(Lib().CreateProperty("HIDDEN", 0x100, name.c_str(), 0, 0),
                  c.others.size() == 2 ? 0 : NW_NO_SUCH_OBJECT);
        // Anyone logged in can read JOE, so here the object is found and the refusal is
        // NW_NO_PRIVILEGE.
        EXPECT_EQ(Lib().CreateProperty("JOE", NW_OT_USER, name.c_str(), 0, 0), c.createOnJoe);
        EXPECT_EQ(Lib().CreateBinderyObject(("G_" + std::string(c.user)).c_str(), NW_OT_GROUP, 0, 0x31),
                  c.createObject);
    }
    // Nobody but the bindery writes a file server's object.
    EXPECT_EQ(Lib().CreateProperty("FS1", NW_OT_FILE_SERVER, "NOTE", 0, 0), NW_NO_PRIVILEGE);
}

TEST_F(Security, AStationNotLoggedInReadsWhatAnyoneMayRead)
{
    std::uint16_t fs2 = 0;
    ASSERT_EQ(Lib().AttachToFileServer("FS2", &fs2), 0);
    Lib().SetPreferredConnectionID(fs2);
    ASSERT_EQ(Lib().LoginToFileServer("SUPERVISOR", NW_OT_USER, ""), 0);
    ASSERT_EQ(Lib().CreateBinderyObject("OPEN", 0x100, 0, 0x00), 0);
    // The two properties differ only in the read level, 0 against 1, so the later reads show what
    // the missing login alone changes.
    ASSERT_EQ(Lib().CreateProperty("OPEN", 0x100, "P00", 0, 0x00), 0);
    ASSERT_EQ(Lib().CreateProperty("OPEN", 0x100, "P01", 0, 0x01), 0);
    ASSERT_EQ(Lib().WriteText("OPEN", 0x100, "P00", "anyone"), 0);
    ASSERT_EQ(Lib().WriteText("OPEN", 0x100, "P01", "logged in"), 0);

    // Loading the library again drops the login and the connection, so FS2 has to be attached and
    // made preferred once more before a call can reach its bindery.
    NwNetApi& lib = Reload();
    ASSERT_EQ(lib.AttachToFileServer("FS2", &fs2), 0);
    lib.SetPreferredConnectionID(fs2);
    EXPECT_EQ(lib.ReadText("OPEN", 0x100, "P00"), "anyone");
    EXPECT_EQ(lib.ReadText("OPEN", 0x100, "P01"), "error " + std::to_string(NW_NO_PRIVILEGE));
    EXPECT_EQ(lib.WriteText("OPEN", 0x100, "P00", "changed"), 0);
    // CAROL's object takes a login to read, so the station is told that she does not exist. P01
    // above answers NW_NO_PRIVILEGE instead, because OPEN itself can be read by anyone.
    EXPECT_EQ(lib.ReadText("CAROL", NW_OT_USER, "GROUPS_I'M_IN"), "error " + std::to_string(NW_NO_SUCH_OBJECT));
    // Asking for security 0 on the new object does not help: making an object takes a supervisor.
    EXPECT_EQ(lib.CreateBinderyObject("MINE", 0x100, 0, 0), NW_NO_PRIVILEGE);
}

TEST_F(Security, AMemberAlreadyInASetAnswers233)
{
    auto& lib = Lib();
    const char* g = "K490_DIALIN";
    // The literal 233 pins the number itself; a comparison with NW_MEMBER_ALREADY_EXISTS would
    // follow a changed header unnoticed.
    EXPECT_EQ(lib.AddBinderyObjectToSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER), 233);
    EXPECT_EQ(lib.IsBinderyObjectInSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER), 0);
    // Lower-case joe takes JOE out, so the second delete and the question after it find no member.
    EXPECT_EQ(lib.DeleteBinderyObjectFromSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "joe", NW_OT_USER), 0);
    EXPECT_EQ(lib.DeleteBinderyObjectFromSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER), NW_NO_SUCH_MEMBER);
    EXPECT_EQ(lib.IsBinderyObjectInSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_USER), NW_NO_SUCH_MEMBER);
    EXPECT_EQ(lib.AddBinderyObjectToSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "ANN", NW_OT_USER), 0);
    EXPECT_EQ(lib.AddBinderyObjectToSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "ANN", NW_OT_USER), 233);
    // The member's type is part of its name: there is no group JOE.
    EXPECT_EQ(lib.AddBinderyObjectToSet(g, NW_OT_GROUP, "GROUP_MEMBERS", "JOE", NW_OT_GROUP), NW_NO_SUCH_OBJECT);
    // The numbers in a listed line are object types, 2 for a group and 1 for a user. ANN was added
    // twice and must be listed once.
    const std::vector<std::string> lines = List("FS1");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FS1 member 2 K490_DIALIN GROUP_MEMBERS 1 ANN"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "FS1 member 2 K490_DIALIN GROUP_MEMBERS 1 JOE"), 0);
}

TEST_F(Security, EveryRefusalHasACodeOfItsOwn)
{
    auto& lib = Lib();
    std::uint8_t value[128] = {};
    std::uint16_t id = 0;
    char name[48];
    const std::string tooLong(48, 'X');
    // In order: the last ones change the station.
    const struct {
        const char* what;
        // Stored here and run only in the loop below. The calls capture by reference, so lib,
        // value, id, name and tooLong have to be declared before the table and outlive it.
        std::function<int()> call;
        int code;
    } cases[] = {
        {"no such object", [&] { return lib.CreateProperty("NOBODY", NW_OT_USER, "P", 0, 0); }, NW_NO_SUCH_OBJECT},
        {"no such property", [&] { return lib.DeleteProperty("ANN", NW_OT_USER, "KORVA_DIALBACK"); },
         NW_NO_SUCH_PROPERTY},
        {"no such member",
         [&] { return lib.DeleteBinderyObjectFromSet("SALES", NW_OT_GROUP, "GROUP_MEMBERS", "ANN", NW_OT_USER); },
         NW_NO_SUCH_MEMBER},
        {"no such segment",
         [&] { return lib.ReadPropertyValue("JOE", NW_OT_USER, "KORVA_DIALBACK", 2, value, nullptr, nullptr); },
         NW_NO_SUCH_SEGMENT},
        {"member already in the set",
         [&] { return lib.AddBinderyObjectToSet("JOE", NW_OT_USER, "GROUPS_I'M_IN", "K490_DIALIN", NW_OT_GROUP); },
         NW_MEMBER_ALREADY_EXISTS},
        {"object exists", [&] { return lib.CreateBinderyObject("JOE", NW_OT_USER, 0, 0x31); }, NW_OBJECT_EXISTS},
        {"property exists", [&] { return lib.CreateProperty("JOE", NW_OT_USER, "KORVA_DIALBACK", 0, 0x31); },
         NW_PROPERTY_EXISTS},
        {"set operation on an item",
         [&] { return lib.AddBinderyObjectToSet("JOE", NW_OT_USER, "KORVA_DIALBACK", "ANN", NW_OT_USER); },
         NW_NOT_SET_PROPERTY},
        {"segments of a set", [&] { return lib.WriteText("SALES", NW_OT_GROUP, "GROUP_MEMBERS", "x"); },
         NW_NOT_ITEM_PROPERTY},
        {"bad argument", [&] { return lib.CreateBinderyObject(tooLong.c_str(), NW_OT_USER, 0, 0); }, NW_BAD_ARGUMENT},
        {"no privilege", [&] { return lib.CreateProperty("FS2", NW_OT_FILE_SERVER, "P", 0, 0); }, NW_NO_PRIVILEGE},
        {"no such connection", [&] { return lib.GetConnectionInformation(7, name, nullptr, nullptr, nullptr); },
         NW_NO_SUCH_CONNECTION},
        {"bad password", [&] { return lib.LoginToFileServer("JOE", NW_OT_USER, "wrong"); }, NW_BAD_PASSWORD},
        {"not logged in",
         [&] {
             // The station's login on FS1 does not carry over to the new connection, so FS2 is
             // attached but has no user.
             lib.AttachToFileServer("FS2", &id);
             lib.SetPreferredConnectionID(id);
             return lib.GetConnectionInformation(id, name, nullptr, nullptr, nullptr);
         },
         NW_NOT_LOGGED_IN},
        {"not attached",
         [&] {
             // With 0 as the preferred connection a call has no bindery to go to, although servers
             // were attached before. A case after this one would have to choose a connection
             // again.
             lib.SetPreferredConnectionID(0);
             return lib.CreateBinderyObject("NEW", NW_OT_GROUP, 0, 0x31);
         },
         NW_NOT_ATTACHED},
    };
    // A set drops duplicates, so its size reaches the 15 cases only if no two of them share a
    // code.
    std::set<int> codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.code);
        codes.insert(c.code);
    }
    EXPECT_EQ(codes.size(), std::size(cases));
    // With the two that have tests of their own, every code of the header is distinct.
    codes.insert({NW_NO_FREE_CONNECTION, NW_STORE_UNUSABLE});
    // 15 and 2 make 17 different codes, and 0 must not be among them because it means success.
    EXPECT_EQ(codes.size(), std::size(cases) + 2);
    EXPECT_EQ(codes.count(0), 0u);
}

TEST_F(Security, SegmentsAreWrittenInOrderAndTheLastEndsTheValue)
{
    auto& lib = Lib();
    ASSERT_EQ(lib.CreateProperty("ANN", NW_OT_USER, "NOTES", NW_PF_DYNAMIC, 0x31), 0);
    std::uint8_t one[128] = {'1'}, two[128] = {'2'}, out[128];
    std::uint8_t more = 0, flags = 0;
    // Segments count from 1 and a value may have no gap, so 2 is refused while there is no 1.
    EXPECT_EQ(lib.WritePropertyValue("ANN", NW_OT_USER, "NOTES", 2, two, 0), NW_NO_SUCH_SEGMENT);
    // The last argument says whether more segments follow: 0xFF here keeps the value open for
    // segment 2, and reading segment 1 gives it back in more. The 0 written with segment 2 ends
    // the value.
    ASSERT_EQ(lib.WritePropertyValue("ANN", NW_OT_USER, "NOTES", 1, one, 0xFF), 0);
    ASSERT_EQ(lib.WritePropertyValue("ANN", NW_OT_USER, "NOTES", 2, two, 0), 0);
    ASSERT_EQ(lib.ReadPropertyValue("ANN", NW_OT_USER, "NOTES", 1, out, &more, &flags), 0);
    EXPECT_EQ(out[0], '1');
    EXPECT_EQ(more, 0xFF);
    // These are the flags the property was created with, answered along with the segment.
    EXPECT_EQ(flags, NW_PF_DYNAMIC);
    ASSERT_EQ(lib.ReadPropertyValue("ANN", NW_OT_USER, "NOTES", 2, out, &more, &flags), 0);
    EXPECT_EQ(out[0], '2');
    EXPECT_EQ(more, 0);
    // Segment 1 written as the last drops segment 2.
    ASSERT_EQ(lib.WritePropertyValue("ANN", NW_OT_USER, "NOTES", 1, one, 0), 0);
    out[0] = 'x';
    EXPECT_EQ(lib.ReadPropertyValue("ANN", NW_OT_USER, "NOTES", 2, out, &more, &flags), NW_NO_SUCH_SEGMENT);
    EXPECT_EQ(out[0], 0); // a failed read leaves no old bytes
    // Cut to a byte, 256 would become 0 and -1 would become 255; neither may reach a segment, for
    // writing or for reading.
    for (int segment : {0, -1, 256}) {
        EXPECT_EQ(lib.WritePropertyValue("ANN", NW_OT_USER, "NOTES", segment, one, 0), NW_NO_SUCH_SEGMENT);
        EXPECT_EQ(lib.ReadPropertyValue("ANN", NW_OT_USER, "NOTES", segment, out, &more, &flags), NW_NO_SUCH_SEGMENT);
    }
    // Segment 1 is a valid number, so the null value is what gets refused.
    EXPECT_EQ(lib.WritePropertyValue("ANN", NW_OT_USER, "NOTES", 1, nullptr, 0), NW_BAD_ARGUMENT);
}

TEST_F(Security, WhatTheLibraryWritesIsWhatTheToolLists)
{
    auto& lib = Lib();
    ASSERT_EQ(lib.CreateProperty("ANN", NW_OT_USER, "KORVA_DIALBACK", 0, 0x31), 0);
    ASSERT_EQ(lib.WriteText("ANN", NW_OT_USER, "KORVA_DIALBACK", "5550000"), 0);
    ASSERT_EQ(lib.DeleteProperty("JOE", NW_OT_USER, "KORVA_DIALBACK"), 0);
    ASSERT_EQ(lib.CreateBinderyObject("K490_DIALOUT", NW_OT_GROUP, 0, 0x31), 0);
    ASSERT_EQ(lib.CreateProperty("K490_DIALOUT", NW_OT_GROUP, "GROUP_MEMBERS", NW_PF_SET, 0x31), 0);
    // Only the group's own set is written. ANN's GROUPS_I'M_IN is left alone, so no such line is
    // expected for her below.
    ASSERT_EQ(lib.AddBinderyObjectToSet("K490_DIALOUT", NW_OT_GROUP, "GROUP_MEMBERS", "ANN", NW_OT_USER), 0);
    // Deleting a set deletes its members.
    ASSERT_EQ(lib.DeleteProperty("K490_DIALIN", NW_OT_GROUP, "GROUP_MEMBERS"), 0);
    std::vector<std::string> lines = List("FS1");
    // The vectors are compared whole, so the order of the listing counts too. JOE's two lines
    // still name K490_DIALIN although the group's GROUP_MEMBERS is gone: the two sides of a
    // membership are separate sets, and deleting one leaves the other.
    const std::vector<std::string> expected = {
        "FS1 dialback ANN 5550000",
        "FS1 member 1 JOE GROUPS_I'M_IN 2 K490_DIALIN",
        "FS1 member 1 JOE SECURITY_EQUALS 2 K490_DIALIN",
        "FS1 member 2 K490_DIALOUT GROUP_MEMBERS 1 ANN",
    };
    std::vector<std::string> got;
    // Object and property lines are dropped here; the two that matter are looked for by themselves
    // at the end.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(got), [](const std::string& l) {
        return l.find(" dialback ") != std::string::npos || l.find(" member ") != std::string::npos;
    });
    // BOSS's equal to the supervisor is the one other membership.
    got.erase(std::remove(got.begin(), got.end(), "FS1 member 1 BOSS SECURITY_EQUALS 1 SUPERVISOR"), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FS1 object 2 K490_DIALOUT flag 0x00 security 0x31"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "FS1 property 2 K490_DIALOUT GROUP_MEMBERS set flags 0x02 security 0x31"),
              lines.end());
}

} // namespace
