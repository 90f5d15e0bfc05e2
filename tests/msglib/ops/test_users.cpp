// Single entries of a router's user table (atom 19) against the router simulator, whose table
// creates a row from column 1 alone and deletes it when column 1 is set empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/records_stats.h"
#include "sim_rig.h"

namespace {

using namespace opsrig;

// One entry for each callback: its code, and whether it came with a record.
std::vector<std::pair<u32, bool>> g_calls;
// Keeps only whether the record was there, not its content, and never stops a read.
u32 Note(u32 code, void* record)
{
    g_calls.emplace_back(code, record != nullptr);
    return 0;
}

// A name with the table key that points to it. The key refers to this object's own bytes, so a Key
// has to outlive the request and must not be copied: the copy's key would still point into the
// first one.
struct Key {
    // Eight bytes more than the key's room, so that a name too long for the library still fits
    // here. The constructor doesn't check the length; a test name must not exceed this array.
    u8 bytes[USER_TABLE_KEY_ROOM + 8] = {};
    UserTableKey key{};
    explicit Key(const std::string& name = "")
    {
        std::memcpy(bytes, name.data(), name.size());
        key = {static_cast<u16>(name.size()), 4, bytes};
    }
    // Goes by nameLength and not by a terminator, so it shows the name a read has written back
    // into the key.
    std::string Name() const { return std::string(reinterpret_cast<const char*>(bytes), key.nameLength); }
};

// Column c of a user's row as the simulator's record writes it.
std::string Row(int c, const std::string& name)
{
    // The index of a row is the name's length followed by each byte in decimal: JOE in column 1
    // ends in 1.3.74.79.69. The loop takes unsigned bytes, as a byte above 127 would otherwise
    // come out negative.
    std::string s = E("E.1.5.1.1.") + std::to_string(c) + "." + std::to_string(name.size());
    for (unsigned char b : name) {
        s += "." + std::to_string(b);
    }
    return s;
}
// The row's objects from column 1 up to last. With last 1 it gives the name column alone, which is
// what creating and deleting a row use.
std::vector<std::string> Columns(const std::string& name, int last = 4)
{
    std::vector<std::string> out;
    for (int c = 1; c <= last; ++c) {
        out.push_back(Row(c, name));
    }
    return out;
}

class Users : public SimRig {
protected:
    // Three device types, in the order of the router index that Read takes: 0 is U1, 1 is U2, 2 is
    // U3.
    static void SetUpTestSuite()
    {
        Start({R"({"name": "U1", "type": "K490-002", "sap_interval": 0})",
               R"({"name": "U2", "type": "0x01CB", "sap_interval": 0})",
               R"({"name": "U3", "type": "0x01CD", "sap_interval": 0})"});
    }
    // The table is written anew for each test because tests add and delete users. ADMIN is listed
    // first on purpose: the walk must find JOE first all the same.
    void SetUp() override
    {
        SimRig::SetUp();
        g_calls.clear();
        sim->Set("U1", R"({"tables": {"user_table": [{"name": "ADMIN", "password": "secret", "flags": 63}, )"
                       R"({"name": "JOE", "password": "joespw", "flags": 7, "dialback": "5551234"}]}})");
    }
    // Runs one of the read types with Note as callback. The key is both input and output: a walk
    // leaves the name it found there.
    u32 Read(u8 type, Key& key, UserTableEntry* e, std::size_t router = 0)
    {
        ML_REQUEST r = Request(type, ATOM_USER_ENTRY, e, router);
        r.key = &key.key;
        r.recordCallback = Note;
        return MLRequest(&r);
    }
    // Adds or changes a user on U1 through the library's set-entry call. The const_cast is needed
    // because the argument block takes a pointer to non-const.
    u32 Write(const UserTableEntry& e, Key& key, u16 retries)
    {
        MLSetEntryArgs a{ATOM_USER_ENTRY, "public", nullptr, const_cast<UserTableEntry*>(&e), &key.key,
                         &addresses[0], 0, retries, nullptr};
        return MLCallSetEntry(a);
    }
};

// A read of one entry also ends with ML_END_OF_LIST when it succeeds; that is no sign of a missing
// user.
TEST_F(Users, ReadByNameAsksTheFourColumnsOfTheStringIndex)
{
    Key key("JOE");
    UserTableEntry e{};
    EXPECT_EQ(Read(ML_REQ_GET_ENTRY, key, &e), ML_END_OF_LIST);
    auto seen = Received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "get");
    EXPECT_EQ(seen[0].oids, Columns("JOE"));
    // A literal check of the Row helper, on which the other expectations rest: 3 is the length,
    // then J, O and E.
    EXPECT_EQ(seen[0].oids[0], E("E.1.5.1.1.1.3.74.79.69"));
    EXPECT_STREQ(e.userName, "JOE");
    EXPECT_STREQ(e.password, "joespw");
    EXPECT_EQ(+e.flags, 7u);
    EXPECT_STREQ(e.dialBackNumber, "5551234");
    EXPECT_EQ(+e.passwordEncoding, 3);
    EXPECT_EQ(g_calls, (std::vector<std::pair<u32, bool>>{{ML_END_OF_LIST, true}}));
}

// The length is the first part of the index, so JOE (3) comes before ADMIN (5) although A sorts
// before J.
TEST_F(Users, WalkInIdentifierOrderAndItsEnd)
{
    struct Case {
        u8 type;
        const char* key;
        u32 result;
        const char* found; // the key afterwards
        // A walk that runs off the table still calls back, without a record; an exact read that
        // finds nothing makes no call at all.
        std::vector<std::pair<u32, bool>> calls;
    } cases[] = {
        {ML_REQ_GET_ENTRY, "", ML_END_OF_LIST, "JOE", {{ML_END_OF_LIST, true}}}, // shorter names first
        {ML_REQ_GET_NEXT_ENTRY, "JOE", ML_END_OF_LIST, "ADMIN", {{ML_END_OF_LIST, true}}},
        {ML_REQ_GET_NEXT_ENTRY, "ADMIN", ML_ERR_NO_USERS, "ADMIN", {{ML_ERR_NO_USERS, false}}},
        {ML_REQ_GET_EXACT_ENTRY, "NOBODY", 0x8012, "NOBODY", {}},
        {ML_REQ_GET_NEXT_ENTRY, "", ML_ERR_ILLEGAL_CALL, "", {}},
        {ML_REQ_GET_EXACT_ENTRY, "", ML_ERR_NO_USERS, "", {}},
        {ML_REQ_GET_ENTRY, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", ML_ERR_BAD_VARIABLE, "", {}}, // 35 bytes
    };
    for (const Case& c : cases) {
        Key key(c.key);
        UserTableEntry e{};
        g_calls.clear();
        EXPECT_EQ(Read(c.type, key, &e), c.result) << int(c.type) << " " << c.key;
        // The over-long name is refused and left as it was, so for that case the key is compared
        // with the input and the found column isn't used.
        EXPECT_EQ(key.Name(), std::string(c.key).size() > 34 ? c.key : c.found) << c.key;
        EXPECT_EQ(g_calls, c.calls) << int(c.type) << " " << c.key;
        bool sent = !Received().empty();
        // Calls refused on their arguments must send nothing. ML_ERR_NO_USERS alone doesn't decide
        // it: the walk past ADMIN had to ask the router, the exact read with an empty key did not.
        EXPECT_EQ(sent, c.result != ML_ERR_ILLEGAL_CALL && c.result != ML_ERR_BAD_VARIABLE &&
                            !(c.type == ML_REQ_GET_EXACT_ENTRY && !*c.key))
            << c.key;
    }
}

// An empty name has length 0, so the search starts at instance 0 of column 1, and one request is
// enough to learn that there is no row.
TEST_F(Users, AnEmptyTableEndsAtOnce)
{
    sim->Set("U1", R"({"tables": {"user_table": []}})");
    Key key;
    UserTableEntry e{};
    EXPECT_EQ(Read(ML_REQ_GET_ENTRY, key, &e), ML_ERR_NO_USERS);
    EXPECT_EQ(g_calls, (std::vector<std::pair<u32, bool>>{{ML_ERR_NO_USERS, false}}));
    auto seen = Received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].oids, (std::vector<std::string>{E("E.1.5.1.1.1.0")}));
}

// The fault hits only the Get. For an empty key and for the next entry that is the second step,
// after the row was found, so key and entry must stay unchanged until the Get's reply has been
// checked.
TEST_F(Users, AReadByNameAnsweredOutsideColumnOneIsABadVariable)
{
    struct Case {
        u8 type;
        const char* key;
    } cases[] = {{ML_REQ_GET_ENTRY, "JOE"}, {ML_REQ_GET_ENTRY, ""}, {ML_REQ_GET_NEXT_ENTRY, "JOE"},
                 {ML_REQ_GET_EXACT_ENTRY, "JOE"}};
    for (const Case& c : cases) {
        // the Get's first binding names column 2
        sim->Fault("U1", R"({"kind": "rename", "service": "snmp", "pdu": "get", "count": 1, "sub": 11})");
        Key key(c.key);
        UserTableEntry e{};
        g_calls.clear();
        EXPECT_EQ(Read(c.type, key, &e), ML_ERR_BAD_VARIABLE) << int(c.type) << " " << c.key;
        EXPECT_TRUE(g_calls.empty()) << int(c.type);
        EXPECT_EQ(e.userName[0], 0) << int(c.type);
        EXPECT_EQ(key.Name(), c.key);
        sim->ClearFaults("U1");
    }
    // Received hands out what came since its last call; calling it here drops the requests of this
    // loop.
    Received();
}

// The encoding depends on the router and not on the entry: the same read gives 3, 1 and 2 on the
// three device types.
TEST_F(Users, PasswordEncodingByDeviceGeneration)
{
    for (auto [router, encoding] : std::vector<std::pair<std::size_t, u16>>{{0, 3}, {1, 1}, {2, 2}}) {
        Key key;
        UserTableEntry e{};
        EXPECT_EQ(Read(ML_REQ_GET_ENTRY, key, &e, router), ML_END_OF_LIST);
        EXPECT_EQ(+e.passwordEncoding, encoding) << router;
    }
}

// The full write fails first, since the simulator creates a row only from column 1 alone. The name
// is then set by itself, and the full write is repeated.
TEST_F(Users, AddCreatesTheRowThenWritesIt)
{
    UserTableEntry e{};
    e.passwordEncoding = 1;
    std::strcpy(e.userName, "ANN");
    std::strcpy(e.password, "pw");
    e.flags = 5;
    std::strcpy(e.dialBackNumber, "12");
    Key key("ANN");
    EXPECT_EQ(Write(e, key, 3), 0u);
    auto seen = Received();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].oids, Columns("ANN"));
    EXPECT_EQ(seen[1].oids, Columns("ANN", 1));
    EXPECT_EQ(seen[2].oids, Columns("ANN"));
    for (const auto& s : seen) {
        EXPECT_EQ(s.pdu, "set");
        EXPECT_EQ(s.id, 1);
    }
    EXPECT_EQ(sim->Get("U1", Row(3, "ANN")), "integer 5");

    // Retries 0: the created name-only row is deleted again, no user without a password stays.
    Key bob("BOB");
    std::strcpy(e.userName, "BOB");
    // With no retry left, the write can't be repeated after the row was created, so the third
    // request is the delete, known by its id 10, and the caller gets ML_ERR_NO_USERS.
    EXPECT_EQ(Write(e, bob, 0), ML_ERR_NO_USERS);
    seen = Received();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].id, 10);
    EXPECT_EQ(seen[2].oids, Columns("BOB", 1));
    EXPECT_THROW(sim->Get("U1", Row(1, "BOB")), std::runtime_error);

    // A refused value is tried again until the attempts are used up.
    sim->Fault("U1", R"({"kind": "error_status", "service": "snmp", "pdu": "set", "status": 3, "index": 3})");
    EXPECT_EQ(Write(e, key, 3), 0x8013u);
    // Three retries after the first attempt make four sets. ANN exists by now, so no request goes
    // into creating the row.
    EXPECT_EQ(Received().size(), 4u);
    // An empty key or a name longer than the key's room sends nothing.
    Key empty, longName(std::string(35, 'x'));
    EXPECT_EQ(Write(e, empty, 3), ML_ERR_NO_USERS);
    EXPECT_EQ(Write(e, longName, 3), ML_ERR_BAD_VARIABLE);
    EXPECT_TRUE(Received().empty());
}

// A delete needs only the key. It is a set like the others, told apart by its id 10, where adding
// uses 1.
TEST_F(Users, DeleteSetsColumnOneEmptyWithRequestIdTen)
{
    Key key("JOE");
    ML_REQUEST r = Request(ML_REQ_DELETE_ENTRY, ATOM_USER_ENTRY, nullptr);
    r.key = &key.key;
    EXPECT_EQ(MLRequest(&r), 0u);
    auto seen = Received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pdu, "set");
    EXPECT_EQ(seen[0].id, 10);
    EXPECT_EQ(seen[0].oids, Columns("JOE", 1));
    EXPECT_THROW(sim->Get("U1", Row(1, "JOE")), std::runtime_error);
    // The same request with an empty key is refused; column 1 of an empty name would be no user's
    // row.
    Key empty;
    r.key = &empty.key;
    EXPECT_EQ(MLRequest(&r), ML_ERR_NO_USERS);
}

} // namespace
