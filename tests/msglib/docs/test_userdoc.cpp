// The user-list text document: the user line, sections, reading, writing, golden files and
// round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "msglib/core/mlmem.h"
#include "msglib/docs/userdoc.h"
#include "msglib/password.h"
#include "tests/msglib/text/text_test_util.h"
#include "tests/msglib/fixture_dir.h"

using namespace texttest;

namespace {

// A fixture that can't be opened is reported here by name; without that, the test would go on with
// an empty text and fail somewhere less clear.
std::string Fixture(const char* name)
{
    std::ifstream in(kMsglibFixtures + "/text/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds one user record for a test or wraps one that a read delivered. The bytes hold the whole
// record, filters included, and the setters return the object so that calls can be chained.
struct User {
    std::vector<u8> bytes;
    // The default flag is USER_FLAG_NO_DIAL_BACK because a parsed line without "/fd" has it set; a
    // plain User therefore compares equal after a round trip.
    explicit User(const char* name, u32 flags = USER_FLAG_NO_DIAL_BACK, std::vector<u16> filters = {})
        : bytes(UserEntrySize(filters.size()))
    {
        // The fixed part is put together on its own and copied in, so that the compiler sees
        // the name's copy stay inside a whole record.
        USER_ENTRY head{};
        std::strncpy(head.name, name, 32);
        head.passwordEncoding = USER_PW_PLAIN;
        head.flags = flags;
        head.deviceFilterCount = static_cast<u16>(filters.size());
        // Only the 148 fixed bytes are copied; the filters go right behind them. With no filters
        // the record still has 150 bytes, and the unused slot keeps the vector's zeros.
        std::memcpy(bytes.data(), &head, USER_ENTRY_FIXED_SIZE);
        if (!filters.empty()) {
            std::memcpy(bytes.data() + USER_ENTRY_FIXED_SIZE, filters.data(), 2 * filters.size());
        }
    }
    explicit User(std::vector<u8> b) : bytes(std::move(b)) {}
    // The pointer leads into the vector's storage, so it must be fetched again after bytes has
    // been resized or assigned.
    USER_ENTRY* get() { return reinterpret_cast<USER_ENTRY*>(bytes.data()); }
    User& Password(u16 encoding, const char* text)
    {
        get()->passwordEncoding = encoding;
        // All 28 bytes of the field are cleared, so no tail of a longer earlier password survives.
        // The copy below has no limit of its own: the text must fit the field.
        std::memset(get()->password, 0, 28);
        std::memcpy(get()->password, text, std::strlen(text));
        return *this;
    }
    User& DialBack(const char* n)
    {
        // At most 64 characters are copied, and strncpy fills the rest of those 64 with zeros, so
        // a shorter number fully replaces a longer one.
        std::strncpy(get()->dialBackNumber, n, 64);
        return *this;
    }
    User& Ip(u8 a, u8 b, u8 c, u8 d)
    {
        u8 ip[4] = {a, b, c, d};
        std::memcpy(get()->ipAddress, ip, 4);
        return *this;
    }
    User& Limits(u32 max, u16 fail, u16 zf)
    {
        get()->maxConnectMinutes = max;
        get()->failedLogins = fail;
        get()->zoneFilterIndex = zf;
        return *this;
    }
    // A read stamps each user with the kind of its document. Records built here start with 0, so
    // an expected record needs this before it is compared with one read back.
    User& Kind(u16 k)
    {
        get()->formatVersion = k;
        return *this;
    }
};

struct ReadResult {
    u32 result;
    USER_LIST_RECORD record;
    std::vector<Script::Seen> seen;
};

// Parses a text held in memory and returns everything the parse produced. readAnswer and failAfter
// let the scripted callback break off the read with an answer of the test's choice.
ReadResult Read(u16 kind, const std::string& text, u32 readAnswer = 0, std::size_t failAfter = 0)
{
    ScopedScript s;
    s.script.readAnswer = readAnswer;
    s.script.failAfter = failAfter;
    FakeTask t(kind, 0, ScriptCallback);
    t.Load(text);
    ReadResult r;
    // 77 is a value no document here has, so a test that finds 3 or 4 afterwards knows that the
    // parse set it.
    r.record.formatVersion = 77;
    {
        // The inner scope ends the transfer before the results are collected. The seen records are
        // then copied out, because the script dies with this function.
        Transfer x(t, nullptr);
        r.result = UserTextParse(x.tx, &r.record);
    }
    r.seen = s.script.seen;
    return r;
}

// Leaves out the zone and NBP records of a kind 4 list, so that a test can number the users from
// 0.
std::vector<Script::Seen> UsersOf(const ReadResult& r)
{
    std::vector<Script::Seen> users;
    for (const auto& s : r.seen) {
        if (s.tag == TAG_USER) {
            users.push_back(s);
        }
    }
    return users;
}

// The sink is kept beside the text so that a test can still look at the commands and chunks after
// the transfer has ended.
struct WriteResult {
    u32 result;
    std::string text;
    MemoryTextSink sink;
};

// Writes a document as the transfers do: the document, then (kind 4) its retained text.
// items: what the callback hands out, in the order the writers ask for them.
void Write(WriteResult& w, u16 kind, bool toFile, const std::vector<Script::Out>& items,
           const USER_LIST_RECORD& record, const USER_LIST_RECORD* baseline = nullptr, u16 chunk = 4096)
{
    ScopedScript s;
    s.script.out = items;
    FakeTask t(kind, chunk, ScriptCallback);
    w.sink = MemoryTextSink(toFile);
    Transfer x(t, &w.sink);
    w.result = UserTextWrite(x.tx, &record, baseline);
    // The retained text follows only a document that was written without error, in the same
    // transfer. A failed write keeps its own result, which would otherwise be overwritten here.
    if (w.result == 0 && kind == TEXT_KIND_USERS_4) {
        w.result = CfgWriteKept(x.tx, record.kept, TEXT_OBJECT_USER_LIST);
    }
    w.text = w.sink.text;
}

// One scripted answer that hands out a record and succeeds. End is the other form: no record, and
// ML_END_OF_LIST as the answer.
Script::Out Item(std::vector<u8> record, u16 first = 0) { return {std::move(record), first, 0, 0}; }
Script::Out End() { return {{}, 0, 0, ML_END_OF_LIST}; }

// The items the kind-4 writers ask for, from what a read delivered (list sections in
// writing order, then the users).
std::vector<Script::Out> ItemsFrom(const std::vector<Script::Seen>& seen, bool kind4)
{
    std::vector<Script::Out> out;
    if (kind4) {
        // The writer asks for each list until it is told that the list has ended, so each of the
        // three needs its own end, even when it has no records. Without it, the answers that
        // follow would go to the wrong section.
        for (u16 tag : {TAG_USER_ZONE_NAME, TAG_USER_ZONE_FILTER, TAG_USER_NBP_FILTER}) {
            for (const auto& s : seen) {
                if (s.tag == tag) {
                    out.push_back(Item(s.record));
                }
            }
            out.push_back(End());
        }
    }
    for (const auto& s : seen) {
        if (s.tag == TAG_USER) {
            out.push_back(Item(s.record));
        }
    }
    out.push_back(End());
    return out;
}

// 26 characters, so it fits the 28-byte password field with its terminator and shows up unchanged
// in the text as the value of "/pwd=".
const char* kPwd = "Qm3xK9-_aB7cD2eF4gH6iJ8kL0";

} // namespace

// Pins the layout that code working with byte offsets depends on. The filter count at 146 is
// followed by the filters at 148: 25 of them give 148 + 50 = 198 bytes, and none still gives 150
// because one slot is included.
TEST(UserEntryRecord, SizeAndLayout)
{
    EXPECT_EQ(USER_ENTRY_FIXED_SIZE, 148u);
    EXPECT_EQ(UserEntrySize(0), 150u);
    EXPECT_EQ(UserEntrySize(25), 198u);
    EXPECT_EQ(offsetof(USER_ENTRY, name), 2u);
    EXPECT_EQ(offsetof(USER_ENTRY, password), 37u);
    EXPECT_EQ(offsetof(USER_ENTRY, dialBackNumber), 65u);
    EXPECT_EQ(offsetof(USER_ENTRY, deviceFilterCount), 146u);
}

TEST(UserKeywords, TablesAndSections)
{
    EXPECT_STREQ(UserKeyword(0), "[Users]");
    EXPECT_STREQ(UserKeyword(8), "FormatVersion");
    // One past the last keyword gives null instead of reading beyond the table; the option table
    // is checked in the same way at 17.
    EXPECT_EQ(UserKeyword(9), nullptr);
    EXPECT_STREQ(UserOptionKeyword(0), "/di");
    EXPECT_STREQ(UserOptionKeyword(16), "/fail");
    EXPECT_EQ(UserOptionKeyword(17), nullptr);
    // Section names match in any letter case, as "[users]" and "[VERSION]" show. A name that isn't
    // known gives 0.
    EXPECT_EQ(UserSectionId("[users]"), USER_SECTION_USERS);
    EXPECT_EQ(UserSectionId("[UserOptions]"), USER_SECTION_OPTIONS);
    EXPECT_EQ(UserSectionId("[UserNBPFilters]"), USER_SECTION_NBP_FILTERS);
    EXPECT_EQ(UserSectionId("[UserZoneFilters]"), USER_SECTION_ZONE_FILTERS);
    EXPECT_EQ(UserSectionId("[UserZoneNames]"), USER_SECTION_ZONE_NAMES);
    EXPECT_EQ(UserSectionId("[VERSION]"), USER_SECTION_VERSION);
    EXPECT_EQ(UserSectionId("[Other]"), 0);
}

TEST(UserEntryLine, ParseOptions)
{
    // Expected answers for the option part of a user line. The accepted rows without "/fd" expect
    // USER_FLAG_NO_DIAL_BACK on top of what they ask for; in the second accepted row "/fd" keeps
    // it clear. A user with no options at all is refused.
    struct Case {
        bool quoting;
        const char* options;
        u32 result;
        u32 flags;
    } cases[] = {
        {false, "", ML_ERR_INVALID_DATA, 0},
        {false, "/di", 0, USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK},
        {false, "/DI/Do/rT/fd", 0, USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT | USER_FLAG_LAN_TO_LAN},
        {false, "/sh/pw/rd/cf/ex", 0,
         USER_FLAG_SHELL | USER_FLAG_CHANGE_PW | USER_FLAG_ROAMING | USER_FLAG_CF | USER_FLAG_EX | USER_FLAG_NO_DIAL_BACK},
        {false, "/d", 0, USER_FLAG_NO_DIAL_BACK},      // an abbreviation without "=" matches nothing
        {false, "/d=1", 0, USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK}, // with "=": the first it abbreviates
        {false, "//x//", 0, USER_FLAG_NO_DIAL_BACK},
        {false, "/=1", 0, USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK}, // "/" abbreviates the first option
        {false, "/P=1/FAIL/fa=3", 0, USER_FLAG_CHANGE_PW | USER_FLAG_NO_DIAL_BACK},
        {false, "/zf=7", ML_ERR_INVALID_DATA, 0},      // "/zf" needs "zf" before the number
    };
    for (const Case& c : cases) {
        TEXT_TRANSFER tx;
        tx.quoting = c.quoting;
        tx.documentKind = 4;
        // The block must have room for as many filters as capacity says. Both are passed by
        // address because the parser may swap the block for a larger one and raise the number.
        u16 capacity = 10;
        auto* block = static_cast<USER_ENTRY*>(MLAllocFixed(static_cast<u16>(UserEntrySize(capacity))));
        EXPECT_EQ(UserEntryParse(tx, "bob", c.options, &block, &capacity), c.result) << c.options;
        if (c.result == 0) {
            EXPECT_EQ(Value(block->flags), c.flags) << c.options;
            EXPECT_STREQ(block->name, "bob");
            EXPECT_EQ(block->formatVersion, 4);
            EXPECT_EQ(Value(block->passwordEncoding), USER_PW_PLAIN);
        }
        // Frees the block through the pointer the parser was given, which may no longer be the one
        // allocated above. It is still the caller's to free when the line was refused.
        MLFree(block);
    }
}

TEST(UserEntryLine, ParseValues)
{
    TEXT_TRANSFER tx;
    tx.quoting = true;
    tx.documentKind = 4;
    u16 capacity = 10;
    auto* u = static_cast<USER_ENTRY*>(MLAllocFixed(static_cast<u16>(UserEntrySize(capacity))));
    // Mixes abbreviated names such as "/ma=" and "/fail=" with a quoted value that contains a
    // slash and a space. The filter list has an empty place between two plus signs.
    std::string options = "/db=\"555/sh 1\"/ma=30/ip=10.1.2.3/fail=4/zf=zf9/pwd=ABC/nbp=1+2++3";
    ASSERT_EQ(UserEntryParse(tx, "name-that-is-far-longer-than-thirty-two-characters", options.c_str(), &u, &capacity),
              0u);
    EXPECT_STREQ(u->dialBackNumber, "555/sh 1");
    EXPECT_EQ(Value(u->flags), USER_FLAG_NO_DIAL_BACK); // the "/sh" inside the quotes is no option
    EXPECT_EQ(Value(u->maxConnectMinutes), 30u);
    EXPECT_EQ(u->ipAddress[3], 3);
    EXPECT_EQ(u->failedLogins, 4);
    EXPECT_EQ(u->zoneFilterIndex, 9);
    EXPECT_EQ(Value(u->passwordEncoding), USER_PW_VERSION_3);
    EXPECT_STREQ(reinterpret_cast<char*>(u->password), "ABC");
    EXPECT_EQ(std::strlen(u->name), 32u);
    // "1+2++3" gives four filters, not three: the empty place counts as filter 0, so 3 ends up at
    // index 3.
    ASSERT_EQ(u->deviceFilterCount, 4);
    EXPECT_EQ(u->deviceFilterIndex[3], 3);
    EXPECT_EQ(u->deviceFilterIndex[2], 0);
    // Over-long values are cut to their fields.
    std::string longer = "/db=" + std::string(100, '9') + "/pwd=" + std::string(40, 'p') + "/ppw=" + std::string(40, 'q');
    ASSERT_EQ(UserEntryParse(tx, "x", longer.c_str(), &u, &capacity), 0u);
    EXPECT_EQ(std::strlen(u->dialBackNumber), 64u);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(u->password)), 27u);
    EXPECT_EQ(u->password[0], 'q');
    EXPECT_EQ(Value(u->passwordEncoding), USER_PW_VERSION_3); // "/ppw" leaves the encoding
    // "/max" is a 16-bit signed number widened to 32 bits.
    ASSERT_EQ(UserEntryParse(tx, "x", "/max=-1", &u, &capacity), 0u);
    EXPECT_EQ(Value(u->maxConnectMinutes), 0xFFFFFFFFu);
    MLFree(u);
}

// Starts with room for 10 filters and gives the parser 25, so the block has to be enlarged on the
// way. The raised capacity must come back to the caller together with the new block.
TEST(UserEntryLine, TwentyFiveFiltersGrowTheRecordTwice)
{
    TEXT_TRANSFER tx;
    tx.documentKind = 4;
    u16 capacity = 10;
    auto* u = static_cast<USER_ENTRY*>(MLAllocFixed(static_cast<u16>(UserEntrySize(capacity))));
    std::string options = "/nbp=";
    for (int i = 1; i <= 25; ++i) {
        options += (i > 1 ? "+" : "") + std::to_string(i);
    }
    ASSERT_EQ(UserEntryParse(tx, "many", options.c_str(), &u, &capacity), 0u);
    EXPECT_EQ(capacity, 30);
    ASSERT_EQ(u->deviceFilterCount, 25);
    // Reads the last filter by its place in the record: 148 + 2 * 24 = 196, the final two bytes of
    // the 198 in use. This also shows that earlier filters weren't displaced when the block grew.
    EXPECT_EQ(reinterpret_cast<u16*>(reinterpret_cast<u8*>(u) + 148)[24], 25);
    MLFree(u);
    // A record that cannot grow makes the line invalid.
    capacity = 10;
    // The first block is gone, so a new one goes with the capacity that was set back to 10.
    u = static_cast<USER_ENTRY*>(MLAllocFixed(static_cast<u16>(UserEntrySize(capacity))));
    // Armed after the test's own allocation, so the one that fails is the parser's attempt to
    // enlarge the block.
    MLTestFailAllocation(1);
    EXPECT_EQ(UserEntryParse(tx, "many", options.c_str(), &u, &capacity), ML_ERR_INVALID_DATA);
    MLTestFailAllocation(0);
    // The failed growth leaves the caller with a block it still owns.
    MLFree(u);
}

TEST(UserEntryLine, FormatOptionOrderAndRoom)
{
    TEXT_TRANSFER tx;
    tx.quoting = true;
    tx.documentKind = 4;
    // Sets every flag used in this document except USER_FLAG_NO_DIAL_BACK, whose absence is
    // written as "/fd". USER_FLAG_TIME_LIMITED has no option of its own in the expected text.
    User u("alice", USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT | USER_FLAG_LAN_TO_LAN | USER_FLAG_ROAMING |
                        USER_FLAG_CHANGE_PW | USER_FLAG_SHELL | USER_FLAG_CF | USER_FLAG_EX | USER_FLAG_TIME_LIMITED,
           {1, 2});
    u.Password(USER_PW_VERSION_3, kPwd).DialBack("555 0100").Ip(192, 168, 1, 20).Limits(120, 2, 1);
    // Room for a 32-character name after quoting, which can make it longer.
    char name[CfgQuotedSize(32)];
    char options[512];
    ASSERT_EQ(UserEntryFormat(tx, u.get(), name, options, sizeof options), USER_FORMAT_OK);
    EXPECT_STREQ(name, "alice");
    EXPECT_EQ(std::string(options), std::string("/pwd=") + kPwd +
                                        "/di/do/rt/fd/rd/pw/sh/cf/ex/db=\"555 0100\"/max=120/ip=192.168.1.20"
                                        "/nbp=1+2/zf=zf1/fail=2");
    // Tries each capacity from 0 up to the length of the text itself. Even that last one is too
    // small, because the terminator needs a byte more. The attempts write to a separate buffer,
    // since options still sets the end of the loop.
    for (u16 cap = 0; cap < std::strlen(options) + 1; ++cap) {
        char small[512];
        EXPECT_EQ(UserEntryFormat(tx, u.get(), name, small, cap), USER_FORMAT_NO_ROOM) << cap;
    }
    tx.documentKind = 3;
    tx.quoting = false;
    // The space has to go because kind 3 is written here without quoting. The same record now
    // yields no "/nbp", "/zf" or "/fail", while everything before them stays in the same order.
    u.DialBack("5550100");
    ASSERT_EQ(UserEntryFormat(tx, u.get(), name, options, sizeof options), USER_FORMAT_OK);
    EXPECT_EQ(std::string(options), std::string("/pwd=") + kPwd + "/di/do/rt/fd/rd/pw/sh/cf/ex/db=5550100/max=120/ip=192.168.1.20");
}

// A value that would be read back as something else must be reported, not written. What counts as
// such depends on quoting: a slash in a number or an "=" in a name is refused in a plain document
// and quoted in the other.
TEST(UserEntryLine, UsersThatCannotBeWrittenAreReported)
{
    char name[CfgQuotedSize(32)];
    char options[256];
    TEXT_TRANSFER plain;
    plain.documentKind = 3;
    TEXT_TRANSFER quoted;
    quoted.documentKind = 4;
    quoted.quoting = true;
    // A digest password is refused whether or not the document has quoting, so quotes don't help
    // here as they do for the next two users.
    User digest("d");
    digest.Password(USER_PW_VERSION_1, "0123456789abcdef");
    EXPECT_EQ(UserEntryFormat(plain, digest.get(), name, options, sizeof options), USER_FORMAT_UNWRITABLE);
    EXPECT_EQ(UserEntryFormat(quoted, digest.get(), name, options, sizeof options), USER_FORMAT_UNWRITABLE);
    User slash("s");
    slash.DialBack("555/sh");
    EXPECT_EQ(UserEntryFormat(plain, slash.get(), name, options, sizeof options), USER_FORMAT_UNWRITABLE);
    ASSERT_EQ(UserEntryFormat(quoted, slash.get(), name, options, sizeof options), USER_FORMAT_OK);
    EXPECT_STREQ(options, "/db=\"555/sh\"");
    User eq("a=b");
    EXPECT_EQ(UserEntryFormat(plain, eq.get(), name, options, sizeof options), USER_FORMAT_UNWRITABLE);
    ASSERT_EQ(UserEntryFormat(quoted, eq.get(), name, options, sizeof options), USER_FORMAT_OK);
    EXPECT_STREQ(name, "\"a=b\"");
    // This user has nothing that needs an option, but a line without options is refused when read.
    // "/max=0" is written in its place and reads back as the value the user already had.
    User none("n");
    ASSERT_EQ(UserEntryFormat(plain, none.get(), name, options, sizeof options), USER_FORMAT_OK);
    EXPECT_STREQ(options, "/max=0");
}

// Reads the three users field by field. They are the same three that the kind 3 writing test
// builds by hand, so the two tests together tie the file to its records in both directions.
TEST(UserDocumentRead, GoldenVersion3File)
{
    ReadResult r = Read(3, Fixture("users_v3.txt"));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.record.formatVersion, 3);
    auto users = UsersOf(r);
    ASSERT_EQ(users.size(), 3u);
    User alice(users[0].record);
    EXPECT_STREQ(alice.get()->name, "alice");
    EXPECT_EQ(alice.get()->formatVersion, 3);
    EXPECT_EQ(Value(alice.get()->passwordEncoding), USER_PW_VERSION_3);
    EXPECT_STREQ(reinterpret_cast<char*>(alice.get()->password), kPwd);
    EXPECT_EQ(Value(alice.get()->flags), USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT);
    EXPECT_STREQ(alice.get()->dialBackNumber, "5550100");
    EXPECT_EQ(Value(alice.get()->maxConnectMinutes), 90u);
    EXPECT_EQ(alice.get()->ipAddress[0], 10);
    EXPECT_EQ(alice.get()->ipAddress[3], 5);
    User bob(users[1].record);
    EXPECT_EQ(Value(bob.get()->flags), USER_FLAG_LAN_TO_LAN | USER_FLAG_SHELL | USER_FLAG_NO_DIAL_BACK);
    User carol(users[2].record);
    EXPECT_EQ(Value(carol.get()->flags), USER_FLAG_NO_DIAL_BACK);
    EXPECT_EQ(Value(carol.get()->maxConnectMinutes), 0u);
    // Kind 3 has no retained text, so the record must come back with none.
    EXPECT_TRUE(r.record.kept.empty());
}

TEST(UserDocumentWrite, GoldenVersion3FileFromRecords)
{
    User alice("alice", USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT);
    alice.Password(USER_PW_VERSION_3, kPwd).DialBack("5550100").Ip(10, 0, 0, 5).Limits(90, 7, 3);
    User bob("bob", USER_FLAG_LAN_TO_LAN | USER_FLAG_SHELL | USER_FLAG_NO_DIAL_BACK, {4, 5});
    User carol("carol");
    USER_LIST_RECORD record;
    WriteResult w;
    Write(w, 3, true, {Item(alice.bytes), Item(bob.bytes), Item(carol.bytes), End()}, record);
    EXPECT_EQ(w.result, 0u);
    EXPECT_EQ(w.text, Fixture("users_v3.txt")); // kind 3 drops /nbp, /zf and /fail
}

TEST(UserDocumentRead, GoldenVersion4File)
{
    ReadResult r = Read(4, Fixture("users_v4.txt"));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.record.formatVersion, 4);
    EXPECT_EQ(r.record.pwAttempts, 3);
    EXPECT_EQ(r.record.araRoamingDelimiter, '#');
    EXPECT_STREQ(r.record.kept.keptText(), "[Custom]\r\nColor=blue\r\n");
    // Six list records come first, then the four users: zone names from 0, zone filters from 2 and
    // an NBP filter at 5. The fixed indexes below rest on this count and order.
    ASSERT_EQ(r.seen.size(), 10u);
    auto zn = reinterpret_cast<const ZONE_NAME_RECORD*>(r.seen[0].record.data());
    EXPECT_EQ(r.seen[0].tag, TAG_USER_ZONE_NAME);
    EXPECT_STREQ(zn->zoneName, "Sales Floor");
    auto zf = reinterpret_cast<const ZONE_FILTER_RECORD*>(r.seen[2].record.data());
    EXPECT_EQ(r.seen[2].tag, TAG_USER_ZONE_FILTER);
    EXPECT_EQ(zf->accessible, 1);
    ASSERT_EQ(Value(zf->zoneCount), 2);
    auto zf2 = reinterpret_cast<const ZONE_FILTER_RECORD*>(r.seen[3].record.data());
    // A zone filter without zones is still delivered, with a count of 0, so the filters after it
    // keep their numbers.
    EXPECT_EQ(Value(zf2->zoneCount), 0);
    auto nbp = reinterpret_cast<const NBP_FILTER_RECORD*>(r.seen[5].record.data());
    EXPECT_EQ(r.seen[5].tag, TAG_USER_NBP_FILTER);
    EXPECT_STREQ(nbp->nbpType, "Mail, Server");
    EXPECT_EQ(nbp->show, 0);
    auto users = UsersOf(r);
    ASSERT_EQ(users.size(), 4u);
    User alice(users[0].record);
    EXPECT_STREQ(alice.get()->dialBackNumber, "555 0100");
    EXPECT_EQ(alice.get()->deviceFilterCount, 2);
    EXPECT_EQ(alice.get()->zoneFilterIndex, 1);
    EXPECT_EQ(alice.get()->failedLogins, 2);
    EXPECT_EQ(Value(alice.get()->flags), 0x577u);
    EXPECT_STREQ(User(users[2].record).get()->name, "carol smith");
    User dave(users[3].record);
    EXPECT_STREQ(dave.get()->dialBackNumber, "555/sh");
    EXPECT_EQ(Value(dave.get()->flags), USER_FLAG_DIAL_OUT | USER_FLAG_NO_DIAL_BACK);
}

// Feeds everything the read delivered back to the writer and expects the golden file byte for
// byte. The retained text comes from the record, as it isn't among the items.
TEST(UserDocumentWrite, GoldenVersion4FileRoundTrip)
{
    std::string golden = Fixture("users_v4.txt");
    ReadResult r = Read(4, golden);
    ASSERT_EQ(r.result, 0u);
    WriteResult w;
    Write(w, 4, true, ItemsFrom(r.seen, true), r.record);
    EXPECT_EQ(w.result, 0u);
    EXPECT_EQ(w.text, golden);
    // And the written text reads back to the same records and retained text.
    ReadResult again = Read(4, w.text);
    ASSERT_EQ(again.seen.size(), r.seen.size());
    for (std::size_t i = 0; i < r.seen.size(); ++i) {
        // Compares whole records as bytes, so a field that no single check names is covered as
        // well.
        EXPECT_EQ(again.seen[i].record, r.seen[i].record) << i;
    }
    EXPECT_TRUE(again.record.kept == r.record.kept);
}

// Kind 3 takes lines before the first section header as users, so adding "[Users]" on top must not
// change anything.
TEST(UserDocumentRead, DeviceListOfKind3NeedsNoHeader)
{
    ReadResult bare = Read(3, Fixture("device_users_v3.txt"));
    ReadResult headed = Read(3, "[Users]\r\n" + Fixture("device_users_v3.txt"));
    EXPECT_EQ(bare.result, 0u);
    ASSERT_EQ(UsersOf(bare).size(), 2u);
    ASSERT_EQ(UsersOf(headed).size(), 2u);
    // UsersOf builds a new list at each call; the sizes were checked above, so both indexes exist.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(UsersOf(bare)[i].record, UsersOf(headed)[i].record);
    }
    // In kind 4 the same lines before any header are passed over.
    EXPECT_TRUE(UsersOf(Read(4, Fixture("device_users_v3.txt"))).empty());
}

TEST(UserDocumentRead, LegacyFileOfAnotherWriter)
{
    ReadResult r = Read(4, Fixture("legacy_v4.txt"));
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.record.formatVersion, 4);
    EXPECT_EQ(r.record.pwAttempts, 5);
    EXPECT_EQ(r.record.daysPWExpire, 30);
    EXPECT_EQ(r.record.graceLogins, 2);
    // The lines of "[UserOptions]" that are understood went into the fields checked above. The one
    // that wasn't is kept under its own section header, ahead of the section that is wholly
    // unknown.
    EXPECT_STREQ(r.record.kept.keptText(),
                 "[UserOptions]\r\nShadow=yes\r\n\r\n[ExtraSection]\r\nalpha=1\r\nbeta=twowords\r\n");
    auto users = UsersOf(r);
    ASSERT_EQ(users.size(), 2u);
    User eve(users[0].record);
    EXPECT_STREQ(eve.get()->name, "Eve");
    EXPECT_EQ(Value(eve.get()->flags), USER_FLAG_DIAL_IN);
    EXPECT_EQ(Value(eve.get()->maxConnectMinutes), 15u);
    EXPECT_EQ(Value(eve.get()->passwordEncoding), USER_PW_PLAIN);
    EXPECT_STREQ(reinterpret_cast<char*>(eve.get()->password), "opensesame");
    User frank(users[1].record);
    EXPECT_EQ(Value(frank.get()->flags), USER_FLAG_DIAL_OUT | USER_FLAG_SHELL | USER_FLAG_NO_DIAL_BACK);
}

TEST(UserDocumentRead, RejectedLineIsReportedAndLaterUsersStillRead)
{
    // Two of the four lines are bad: "bad=" has no options, and "/zf=9" lacks the "zf" before its
    // number. ann and cid must still be delivered, while the result tells the caller that
    // something was refused.
    ReadResult r = Read(3, "[Users]\r\nann=/di\r\nbad=\r\nbert=/zf=9\r\ncid=/do\r\n");
    EXPECT_EQ(r.result, ML_ERR_INVALID_DATA);
    auto users = UsersOf(r);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_STREQ(User(users[1].record).get()->name, "cid");
    // The callback's own answer still ends the read at once.
    ReadResult stopped = Read(3, "ann=/di\r\nbob=/do\r\ncid=/rt\r\n", ML_ERR_CANCELLED, 2);
    EXPECT_EQ(stopped.result, ML_ERR_CANCELLED);
    EXPECT_EQ(stopped.seen.size(), 2u);
}

TEST(UserDocumentRead, MemoryFailuresEndTheRead)
{
    ScopedScript s;
    FakeTask t(3, 0, ScriptCallback);
    t.Load("ann=/di\r\nbob=/do\r\n");
    USER_LIST_RECORD record;
    Transfer x(t, nullptr);
    // Armed after the text is loaded and the transfer is set up, so the count covers the
    // allocations of the parse alone.
    MLTestFailAllocation(2); // the first user's block
    EXPECT_EQ(UserTextParse(x.tx, &record), ML_ERR_NO_MEMORY);
    MLTestFailAllocation(0);
    EXPECT_TRUE(s.script.seen.empty());
}

// Sends five users through both kinds and compares them byte for byte with what comes back. Fields
// that a kind doesn't write are cleared in the expected record first.
TEST(UserDocumentWrite, EveryOptionAndPasswordFormRoundTrips)
{
    std::vector<User> users;
    users.emplace_back("plain-options");
    users.emplace_back("flags", USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT | USER_FLAG_LAN_TO_LAN | USER_FLAG_ROAMING |
                                    USER_FLAG_CHANGE_PW | USER_FLAG_SHELL | USER_FLAG_CF | USER_FLAG_EX);
    // Twelve filters, some of them repeated and out of order, so the list must come back as it was
    // and not sorted or merged.
    users.emplace_back("values", USER_FLAG_DIAL_IN, std::vector<u16>{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8});
    // Puts the characters that have a meaning in a user line into the number: slash, bar, quote
    // and space. 32767 is the largest value that "/max" can carry as a signed 16-bit number, and
    // 65535 the largest a u16 field holds.
    users.back().DialBack("+1 (555) 0100/ext|7 \"x\"").Ip(172, 16, 0, 1).Limits(32767, 65535, 65535);
    users.emplace_back("text pw");
    users.back().Password(USER_PW_VERSION_3, kPwd);
    users.emplace_back("caf\xE9 \\ \"q\" =");
    for (u16 kind : {3, 4}) {
        std::vector<Script::Out> items;
        if (kind == 4) {
            // Empty answers for the three lists that a kind 4 write asks for before the users.
            items = {End(), End(), End()};
        }
        for (User& u : users) {
            items.push_back(Item(u.bytes));
        }
        items.push_back(End());
        USER_LIST_RECORD record;
        WriteResult w;
        // Kind 3 cannot carry the "/" and the "=" of the last two users: write the first four.
        if (kind == 3) {
            // Once the user at index 2 is gone, the fifth one has moved to index 3 and goes next.
            // Users 0, 1 and 3 remain, the same ones that the checking loop below expects.
            items.erase(items.begin() + 2);
            items.erase(items.begin() + 3);
        }
        Write(w, kind, kind == 3, items, record);
        ASSERT_EQ(w.result, 0u) << kind;
        ReadResult r = Read(kind, w.text);
        ASSERT_EQ(r.result, 0u) << w.text;
        auto back = UsersOf(r);
        std::size_t expected = kind == 3 ? users.size() - 2 : users.size();
        ASSERT_EQ(back.size(), expected) << w.text;
        std::size_t k = 0;
        for (std::size_t i = 0; i < users.size(); ++i) {
            if (kind == 3 && (i == 2 || i == 4)) {
                continue;
            }
            // Works on a copy, because the kind 3 pass clears fields that the kind 4 pass still
            // has to write.
            User want = users[i];
            want.Kind(kind);
            if (kind == 3) { // not written in kind 3
                want.get()->failedLogins = 0;
                want.get()->zoneFilterIndex = 0;
                want.get()->deviceFilterCount = 0;
                // Cut back to a record without filters. The slot that remains could still hold the
                // first filter, so it is set to zero.
                want.bytes.resize(UserEntrySize(0));
                std::memset(want.bytes.data() + 148, 0, 2);
            }
            // A user without a password gets no "/pwd=" in the text and therefore reads back as
            // plain, whatever its encoding was before.
            if (want.get()->password[0] == 0) {
                want.get()->passwordEncoding = USER_PW_PLAIN;
            }
            std::vector<u8> got = back[k++].record;
            // Both records are brought to the longer length and filled up with zeros. Spare room
            // at the end is then no difference unless something was written there.
            got.resize(std::max(got.size(), want.bytes.size()));
            want.bytes.resize(got.size());
            EXPECT_EQ(got, want.bytes) << "kind " << kind << " user " << users[i].get()->name << "\n" << w.text;
        }
    }
}

// Starts from each way of storing a password and checks that the text form read back still gives
// the same plain password. Comparing the stored bytes wouldn't do, as the form changes on the way.
TEST(UserDocumentWrite, PasswordFormsConvertToTheTextForm)
{
    u8 scrambled[19];
    // The encoder returns the length it wrote, 19 bytes here. The buffer and the copies in the
    // table below rely on that number.
    ASSERT_EQ(PasswordEncode(USER_PW_VERSION_2, "tiger", scrambled), 19);
    u8 text[27];
    PasswordEncode(USER_PW_VERSION_3, "lion", text);
    u8 emptyScrambled[19];
    // An empty password in scrambled form still occupies 19 bytes. The writer has to see that it
    // stands for nothing and leave the option out.
    PasswordEncode(USER_PW_VERSION_2, "", emptyScrambled);
    struct Case {
        const char* name;
        u16 form;
        std::vector<u8> stored;
        const char* plain; // what reads back; null: no password written
    } cases[] = {
        {"plain", USER_PW_PLAIN, {'s', 'e', 'c', 'r', 'e', 't'}, "secret"},
        {"scrambled", USER_PW_VERSION_2, std::vector<u8>(scrambled, scrambled + 19), "tiger"},
        {"text", USER_PW_VERSION_3, std::vector<u8>(text, text + 27), "lion"},
        {"empty scrambled", USER_PW_VERSION_2, std::vector<u8>(emptyScrambled, emptyScrambled + 19), nullptr},
    };
    for (u16 kind : {3, 4}) {
        for (const Case& c : cases) {
            User u(c.name, USER_FLAG_DIAL_IN);
            u.get()->passwordEncoding = c.form;
            // The sizes go up to 27, which fits the 28-byte field; the rest keeps the zeros from
            // the constructor.
            std::memcpy(u.get()->password, c.stored.data(), c.stored.size());
            USER_LIST_RECORD record;
            WriteResult w;
            std::vector<Script::Out> items;
            if (kind == 4) {
                items = {End(), End(), End()};
            }
            items.push_back(Item(u.bytes));
            items.push_back(End());
            Write(w, kind, true, items, record);
            ASSERT_EQ(w.result, 0u) << c.name;
            // The option must be there exactly when there is a password to read back, so both a
            // lost password and an empty "/pwd=" fail.
            EXPECT_EQ(w.text.find("/pwd=") != std::string::npos, c.plain != nullptr) << w.text;
            auto users = UsersOf(Read(kind, w.text));
            ASSERT_EQ(users.size(), 1u) << w.text;
            User back(users[0].record);
            if (!c.plain) {
                EXPECT_EQ(Value(back.get()->passwordEncoding), USER_PW_PLAIN);
                continue;
            }
            EXPECT_EQ(Value(back.get()->passwordEncoding), USER_PW_VERSION_3);
            char plain[32] = {};
            // Turns the text form back into the plain password, the one thing that the different
            // starting forms have in common.
            PasswordToPlain(USER_PW_VERSION_3, back.get()->password, plain, 16);
            EXPECT_STREQ(plain, c.plain) << c.name;
        }
    }
    // A plain password too long for the text form is reported, not cut.
    User longer("long");
    // 17 characters fit the record's field, but a kind 3 document writes passwords in the text
    // form, which can't hold them. The whole write fails instead of storing a shorter password.
    longer.Password(USER_PW_PLAIN, "seventeen-chars-x");
    USER_LIST_RECORD record;
    WriteResult w;
    Write(w, 3, true, {Item(longer.bytes), End()}, record);
    EXPECT_EQ(w.result, ML_ERR_INVALID_DATA);
}

TEST(UserDocumentWrite, DigestPasswordIsRefusedNotWrittenEmpty)
{
    User ok("ok", USER_FLAG_DIAL_IN);
    User digest("digest");
    digest.Password(USER_PW_VERSION_1, "0123456789abcdef");
    USER_LIST_RECORD record;
    WriteResult w;
    // The good user comes first, so the write is already under way when the digest user is
    // refused. The search for the name then shows that no line for that user got into the text.
    Write(w, 3, true, {Item(ok.bytes), Item(digest.bytes), End()}, record);
    EXPECT_EQ(w.result, ML_ERR_INVALID_DATA);
    EXPECT_EQ(w.text.find("digest"), std::string::npos);
}

TEST(UserDocumentWrite, OptionsAgainstTheBaselineAndUploadDeletes)
{
    // current and same start with equal values. The blocks below then change the baseline or leave
    // it out to see which options are written.
    USER_LIST_RECORD current;
    current.pwAttempts = 3;
    current.araRoamingDelimiter = '|';
    USER_LIST_RECORD same;
    same.pwAttempts = 3;
    same.araRoamingDelimiter = '|';
    User u("u", USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK);
    {
        WriteResult w;
        // The options match the baseline, so the text has no "[UserOptions]" section. The 1 marks
        // the first user of the list, which makes the upload delete the old users before it sends
        // new ones.
        Write(w, 4, false, {End(), End(), End(), Item(u.bytes, 1), End()}, current, &same);
        EXPECT_EQ(w.result, 0u);
        EXPECT_EQ(w.text, "[Users]\r\nu=/di\r\n");
        ASSERT_EQ(w.sink.commands.size(), 2u);
        EXPECT_EQ(w.sink.commands[0], "KILL SECTION Users");
    }
    {
        Script::Out first = Item(u.bytes, 1);
        // With item version 3 and document kind 3 the delete command takes another form, "KILL
        // Users" without the word SECTION.
        first.version = 3;
        WriteResult w;
        Write(w, 3, false, {first, End()}, current);
        EXPECT_EQ(w.sink.commands[0], "KILL Users");
    }
    {
        // One value now differs from the baseline, so that one is written and the equal delimiter
        // is left out.
        same.pwAttempts = 4;
        WriteResult w;
        Write(w, 4, false, {End(), End(), End(), Item(u.bytes), End()}, current, &same);
        EXPECT_EQ(w.text, "[UserOptions]\r\nPWAttempts=3\r\n[Users]\r\nu=/di\r\n");
    }
    {
        // Without a baseline both values are written; a '|' delimiter is quoted so that it
        // cannot continue the line, and reads back.
        WriteResult w;
        Write(w, 4, true, {End(), End(), End(), End()}, current);
        EXPECT_EQ(w.text, "\r\n[Version]\r\nFormatVersion=4\r\n\r\n[UserOptions]\r\nPWAttempts=3\r\n"
                          "ARARoamingDelimiter=\"|\"\r\n");
        // The added user shows whether the delimiter ended its line properly. If the bar had
        // joined it to the next one, the "[Users]" header would have become part of the option and
        // the user would be lost.
        ReadResult r = Read(4, w.text + "[Users]\r\nx=/di\r\n");
        EXPECT_EQ(r.record.araRoamingDelimiter, '|');
        EXPECT_EQ(UsersOf(r).size(), 1u);
    }
}

// More users than one chunk can hold. Each further chunk has to begin with its own "[Users]"
// header, since its lines would otherwise stand in no section.
TEST(UserDocumentWrite, ChunkedUploadOf300Users)
{
    std::vector<User> users;
    std::vector<Script::Out> items = {End(), End(), End()};
    for (int i = 0; i < 300; ++i) {
        users.emplace_back(("user" + std::to_string(i)).c_str(), USER_FLAG_DIAL_IN);
        users.back().DialBack("5550100");
    }
    for (User& u : users) {
        items.push_back(Item(u.bytes));
    }
    items.push_back(End());
    USER_LIST_RECORD record;
    WriteResult w;
    Write(w, 4, false, items, record, nullptr, 4096);
    ASSERT_EQ(w.result, 0u);
    ASSERT_GT(w.sink.chunks.size(), 1u);
    EXPECT_EQ(w.sink.chunks[0].rfind("[UserOptions]\r\n", 0), 0u);
    // Begins at 1 because the first chunk opens with the options, which are written as no baseline
    // was given.
    for (std::size_t i = 1; i < w.sink.chunks.size(); ++i) {
        EXPECT_LE(w.sink.chunks[i].size(), 4096u);
        EXPECT_EQ(w.sink.chunks[i].rfind("[Users]\r\n", 0), 0u);
    }
    // Reads the chunks as one text: the repeated headers must neither end the list nor lose a user
    // where two chunks meet.
    ReadResult r = Read(4, w.text);
    EXPECT_EQ(UsersOf(r).size(), 300u);
}

// Breaks a write in four different places and expects each cause to reach the caller with its own
// result. The block count at the end then covers all four paths.
TEST(UserDocumentWrite, CallbackAndSinkFailures)
{
    User u("u", USER_FLAG_DIAL_IN);
    USER_LIST_RECORD record;
    {
        WriteResult w;
        // The callback fails after one user was handed out. Its answer comes back unchanged and
        // isn't taken for the end of the list.
        Write(w, 3, true, {Item(u.bytes), {{}, 0, 0, ML_ERR_CANCELLED}}, record);
        EXPECT_EQ(w.result, ML_ERR_CANCELLED);
    }
    {
        ScopedScript s;
        s.script.out = {Item(u.bytes), End()};
        FakeTask t(3, 4096, ScriptCallback);
        MemoryTextSink sink(true);
        // The sink refuses text, which the writer reports as ML_ERR_OVERRUN.
        sink.failAt = 1;
        Transfer x(t, &sink);
        EXPECT_EQ(UserTextWrite(x.tx, &record, nullptr), ML_ERR_OVERRUN);
    }
    {
        ScopedScript s;
        FakeTask t(4, 4096, ScriptCallback);
        MemoryTextSink sink(true);
        Transfer x(t, &sink);
        // Without a record there are no list-wide values to write, so the write is refused before
        // it asks for users.
        EXPECT_EQ(UserTextWrite(x.tx, nullptr, nullptr), ML_ERR_NO_BUFFER);
    }
    {
        ScopedScript s;
        s.script.out = {Item(u.bytes), End()};
        FakeTask t(3, 4096, ScriptCallback);
        MemoryTextSink sink(true);
        Transfer x(t, &sink);
        // Armed after the sink and the transfer are set up, so the first allocation made by the
        // writer is the one that fails.
        MLTestFailAllocation(1);
        EXPECT_EQ(UserTextWrite(x.tx, &record, nullptr), ML_ERR_NO_MEMORY);
        MLTestFailAllocation(0);
    }
    // The scopes above have ended their transfers, so any block still alive was left behind by one
    // of the failed writes.
    EXPECT_EQ(MLLiveBlocks(), 0);
}

// Writes the three golden users through a real file, in pieces of 16 bytes, and expects the same
// text as from memory. Lines are longer than a piece, so the pieces have to join without a gap.
TEST(UserDocumentWrite, LocalFileThroughTheFileSink)
{
    User u("bob", USER_FLAG_LAN_TO_LAN | USER_FLAG_SHELL | USER_FLAG_NO_DIAL_BACK);
    User alice("alice", USER_FLAG_DIAL_IN | USER_FLAG_DIAL_OUT);
    alice.Password(USER_PW_VERSION_3, kPwd).DialBack("5550100").Ip(10, 0, 0, 5).Limits(90, 0, 0);
    User carol("carol");
    // A temporary file that the C library deletes once it is closed.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ScopedScript s;
    s.script.out = {Item(alice.bytes), Item(u.bytes), Item(carol.bytes), End()};
    FakeTask t(3, 16, ScriptCallback); // small chunks: many writes to the file
    FileTextSink sink(f);
    USER_LIST_RECORD record;
    {
        // The scope ends the transfer before the file is read, so the reading below can't run
        // ahead of its last output.
        Transfer x(t, &sink);
        ASSERT_EQ(UserTextWrite(x.tx, &record, nullptr), 0u);
    }
    // C requires the position to be set between writing and reading the same stream. Rewinding
    // does that and also pushes buffered output into the file.
    std::rewind(f);
    std::string text;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(f);
    EXPECT_EQ(text, Fixture("users_v3.txt"));
}

TEST(UserDocumentWrite, ContinuationLinesAndLongFilterListsRoundTrip)
{
    // Puts a bar at the end of a line in each kind of section, even inside a quoted name and in
    // the middle of a filter list. The next line continues the value and its leading blanks don't
    // count.
    std::string text = "[UserZoneNames]\r\n"
                       "zn1 = \"North |\r\n"
                       "Wing\"\r\n"
                       "[UserZoneFilters]\r\n"
                       "zf1 = , a, 1 + |\r\n"
                       "   2 + |\r\n"
                       "   3\r\n"
                       "[UserNBPFilters]\r\n"
                       "nbp1 = Serial1:AT, , s, |\r\n"
                       "\"Laser Writer\", =\r\n"
                       "[Users]\r\n"
                       "ann = /di |\r\n"
                       "  /nbp=1+2|\r\n"
                       "+3\r\n";
    ReadResult r = Read(4, text);
    ASSERT_EQ(r.result, 0u);
    ASSERT_EQ(r.seen.size(), 4u);
    // The bar and the line end disappear while the space before them stays: "North |" followed by
    // "Wing" gives "North Wing".
    EXPECT_STREQ(reinterpret_cast<const ZONE_NAME_RECORD*>(r.seen[0].record.data())->zoneName, "North Wing");
    EXPECT_EQ(Value(reinterpret_cast<const ZONE_FILTER_RECORD*>(r.seen[1].record.data())->zoneCount), 3);
    EXPECT_STREQ(reinterpret_cast<const NBP_FILTER_RECORD*>(r.seen[2].record.data())->nbpType, "Laser Writer");
    // "+3" stands alone on the last line and still belongs to "1+2", which makes three filters.
    EXPECT_EQ(User(r.seen[3].record).get()->deviceFilterCount, 3);

    // A user with 300 device filters, the longest lines of all.
    std::vector<u16> many;
    // The numbers 1 to 300 take 792 digits and 299 plus signs, 1091 characters in all. That one
    // option is longer than the 512-byte chunk used for the write below.
    for (u16 i = 1; i <= 300; ++i) {
        many.push_back(i);
    }
    User big("big", USER_FLAG_DIAL_IN | USER_FLAG_NO_DIAL_BACK, many);
    std::vector<Script::Out> items = ItemsFrom(r.seen, true);
    // Goes in before the final end-of-list answer, so the big user follows ann and is the fifth
    // record when read back.
    items.insert(items.end() - 1, Item(big.bytes));
    WriteResult w;
    Write(w, 4, false, items, r.record, nullptr, 512);
    ASSERT_EQ(w.result, 0u);
    ReadResult again = Read(4, w.text);
    ASSERT_EQ(again.result, 0u);
    ASSERT_EQ(again.seen.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(again.seen[i].record, r.seen[i].record) << i;
    }
    // The read stamped the record with kind 4, so the expected one gets the same. The comparison
    // covers all 148 + 600 = 748 bytes.
    EXPECT_EQ(again.seen[4].record, big.Kind(4).bytes);
}

// Uses one record for two reads and keeps a copy from between them. The second read must replace
// the record's retained text, even with nothing, and leave the copy's text alone.
TEST(UserDocumentRead, RetainedTextIsOwnedAndReplacedByEveryRead)
{
    ScopedScript s;
    FakeTask t(4, 0, ScriptCallback);
    USER_LIST_RECORD working;
    t.Load("[Odd]\r\na=1\r\n[Users]\r\nx=/di\r\n");
    {
        Transfer x(t, nullptr);
        ASSERT_EQ(UserTextParse(x.tx, &working), 0u);
    }
    USER_LIST_RECORD baseline = working; // the copy as received
    EXPECT_TRUE(baseline.kept == working.kept);
    // keptText gives pointers, and this compares the addresses: the copy must have storage of its
    // own, not share the record's.
    EXPECT_NE(baseline.kept.keptText(), working.kept.keptText());
    t.Load("[Users]\r\ny=/do\r\n");
    {
        Transfer x(t, nullptr);
        ASSERT_EQ(UserTextParse(x.tx, &working), 0u);
    }
    // The second document has no unknown section, so the text from the first must be gone and not
    // carried along.
    EXPECT_TRUE(working.kept.empty());
    // Read after the record's old text was replaced. A copy that shared its storage would show its
    // fault here.
    EXPECT_STREQ(baseline.kept.keptText(), "[Odd]\r\na=1\r\n");
}

