// Hostile user-list documents: every one gives its stated result, with no overrun and no
// leak (the suite also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msglib/core/mlmem.h"
#include "msglib/docs/userdoc.h"
#include "tests/msglib/text/text_test_util.h"

using namespace texttest;

namespace {

// Runs malformed and oversized user lists through UserTextParse and compares the result code and
// the number of records handed on. Each table row is loaded into its own fake task, whose callback
// notes every record in a script. The parser fills a separate record with the retained text, which
// is checked for size once the transfer has ended. Users and list entries are counted apart, since
// a document may fail and still hand on some of its records.
struct Hostile {
    const char* what;
    u16 kind;
    std::string text;
    u32 result;
    std::size_t users;   // users handed on
    std::size_t entries; // list entries handed on
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

} // namespace

TEST(TextHostile, UserListDocuments)
{
    // An error need not stop the parse: in "missing separator" the line "bob" sets the error, yet
    // cid is still handed on, hence one user. CR or NUL ends a line but LF alone does not, so "LF
    // only joins" yields one user where "CR only" yields two.
    const Hostile cases[] = {
        {"over-long name", 4, "[Users]\r\n" + Repeat('n', 100000) + "=/di\r\n", 0, 1, 0},
        {"over-long options", 4, "[Users]\r\nbob=/db=" + Repeat('9', 70000) + "/di\r\n", 0, 1, 0},
        {"over-long option piece", 3, "bob=/" + Repeat('x', 5000) + "/do\r\n", 0, 1, 0},
        {"over-long header", 4, "[" + Repeat('h', 3000) + "]\r\nx=1\r\n[Users]\r\nbob=/di\r\n", 0, 1, 0},
        {"continuation over many lines", 4, "[Users]\r\nbob=/di|\r\n" + [] {
             std::string s;
             // Each line ends in '|', so all 2000 join bob's entry, which the final "/do" closes:
             // one user.
             for (int i = 0; i < 2000; ++i) s += "/rt |\r\n";
             return s;
         }() + "/do\r\n", 0, 1, 0},
        {"trailing backslash", 4, "[Users]\r\nbob=/db=12\\", 0, 1, 0},
        {"bad escapes", 4, "[Users]\r\nbob=/db=\\9\\777\\q\\\r\n", 0, 1, 0},
        {"unclosed quote", 4, "[Users]\r\nbob=/db=\"555 1/di\r\ncid=/do\r\n", 0, 2, 0},
        {"quote in key", 4, "[Users]\r\n\"bo\"b\"=/di\r\n", ML_ERR_INVALID_DATA, 0, 0}, // '=' inside quotes
        {"unknown sections and keys", 4,
         "[Nope]\r\na=1\r\n[UserOptions]\r\nWhat=ever\r\n[Users]\r\nbob=/di/zz=1/q\r\n", 0, 1, 0},
        {"bad numbers", 4, "[Users]\r\nbob=/max=abc/fail=99999999999/zf=zfx/nbp=a+b+\r\n", 0, 1, 0},
        {"bad addresses", 4, "[Users]\r\nbob=/ip=999.1.1.1\r\ncid=/ip=1.2.3.4.5.6.7.8.9.10\r\n", 0, 2, 0},
        {"missing separator", 4, "[Users]\r\nbob\r\ncid=/di\r\n", ML_ERR_INVALID_DATA, 1, 0},
        {"empty options", 3, "bob=\r\ncid=/di\r\n", ML_ERR_INVALID_DATA, 1, 0},
        {"zone filter without its word", 4, "[Users]\r\nbob=/zf=7\r\n", ML_ERR_INVALID_DATA, 0, 0},
        {"header without bracket", 4, "[Users\r\nbob=/di\r\n", 0, 0, 0},
        {"NUL bytes", 3, std::string("bob=/di\0\0cid=/do\0", 17), 0, 2, 0},
        {"CR only", 3, "bob=/di\rcid=/do\r", 0, 2, 0},
        {"LF only joins", 3, "bob=/di\ncid=/do\n", 0, 1, 0},
        {"only blanks", 4, Repeat(' ', 1000) + "\r\n\t\t\r\n", 0, 0, 0},
        {"bad list entries", 4,
         "[UserZoneNames]\r\nzn0=x\r\nzn=\r\n[UserZoneFilters]\r\nzf1\r\nzf2=Serial1:AT,a,1\r\nzf3=,q,1\r\n"
         "zf4=,a," + Repeat('+', 500) + "\r\n[UserNBPFilters]\r\nnbp1=a\r\nnbp2=a,,s,t,n\r\n[Users]\r\nbob=/di\r\n",
         ML_ERR_ZONE_FILTERS, 1, 1},
        {"huge zone list", 4, "[UserZoneFilters]\r\nzf1=,a," + [] {
             std::string s;
             // Makes 80000 characters of list in a single entry, which fails with the memory error
             // and hands nothing on.
             for (int i = 0; i < 40000; ++i) s += "1+";
             return s;
         }() + "\r\n", ML_ERR_NO_MEMORY, 0, 0},
        {"huge filter index list", 4, "[Users]\r\nbob=/nbp=" + [] {
             std::string s;
             // The same length in a user's option costs only that user: bob is dropped with an
             // error and cid still arrives.
             for (int i = 0; i < 40000; ++i) s += "1+";
             return s;
         }() + "\r\ncid=/do\r\n", ML_ERR_INVALID_DATA, 1, 0},
        {"retained text beyond 32 KB", 4, [] {
             std::string s = "[Big]\r\n";
             // Lines of 68 to 70 bytes add up to about 55 KB of unknown section, well past the
             // limit, yet the parse succeeds and bob is still read.
             for (int i = 0; i < 800; ++i) s += "line" + std::to_string(i) + "=" + Repeat('v', 60) + "\r\n";
             return s + "[Users]\r\nbob=/di\r\n";
         }(), 0, 1, 0},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedScript s;
        FakeTask t(c.kind, 0, ScriptCallback);
        t.Load(c.text);
        USER_LIST_RECORD record;
        u32 r;
        {
            // The inner scope ends the transfer before the checks; record and r are declared
            // outside it because they are read afterwards.
            Transfer x(t, nullptr);
            r = UserTextParse(x.tx, &record);
        }
        EXPECT_EQ(r, c.result);
        std::size_t users = 0;
        for (const auto& seen : s.script.seen) {
            users += seen.tag == TAG_USER;
        }
        EXPECT_EQ(users, c.users);
        // What is not a user is a list entry: "bad list entries" sees two records, one user and
        // one entry.
        EXPECT_EQ(s.script.seen.size() - users, c.entries);
        EXPECT_LT(record.kept.keptLength(), 32768);
        for (const auto& seen : s.script.seen) {
            // Only records with this tag hold a USER_ENTRY, so the cast below depends on the test.
            if (seen.tag == TAG_USER) {
                const auto* u = reinterpret_cast<const USER_ENTRY*>(seen.record.data());
                EXPECT_LE(std::strlen(u->name), 32u);
                // The scan is bounded by the field's size, so a number without a terminator fails
                // the check instead of reading past the field.
                EXPECT_LE(strnlen(u->dialBackNumber, sizeof u->dialBackNumber), 64u);
            }
        }
    }
    // Every case's objects are destroyed by now, so the count must be zero outright; a leak shows
    // here without naming its case.
    EXPECT_EQ(MLLiveBlocks(), 0);
}
