// What a document holds survives any number of saves: unrecognised headers, keys and lines
// with their quotes and escapes, and text values that begin with a double quote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msglib/docs/cfgdoc.h"
#include "msglib/docs/cfgdoctables.h"
#include "msglib/docs/userdoc.h"
#include "tests/msglib/text/text_test_util.h"

namespace {

std::string SaveConfig(const std::string& text, u16 kind)
{
    CfgRecord record;
    CfgFillDefaults(&record.data, nullptr, false);
    EXPECT_EQ(CfgReadDocument(text.data(), text.size(), kind, &record), 0u);
    MemoryTextSink file(true);
    EXPECT_EQ(CfgWriteDocument(&record, nullptr, kind, &file, 4096), 0u);
    return file.text;
}

std::string SaveUsers(const std::string& text, u16 kind)
{
    texttest::FakeTask reading(kind);
    reading.Load(text);
    USER_LIST_RECORD record;
    {
        texttest::Transfer t(reading, nullptr);
        EXPECT_EQ(UserTextParse(t.tx, &record), 0u);
    }
    texttest::FakeTask writing(kind, 512);
    MemoryTextSink file(true);
    texttest::Transfer t(writing, &file);
    EXPECT_EQ(UserTextWrite(t.tx, &record, nullptr), 0u);
    EXPECT_EQ(CfgWriteKept(t.tx, record.kept, TEXT_OBJECT_USER_LIST), 0u);
    return file.text;
}

struct Case {
    u16 kind;
    const char* document;
    const char* kept; // what the first save holds, and every later one
};

TEST(Saves, LeaveWhatTheyDoNotUnderstandAsItWas)
{
    const Case cases[] = {
        {300, "[A\\\\B]\r\nx=1\r\n", "[A\\\\B]\r\nx=1\r\n"},
        // An Ethernet router's unknown header that reads as a known one without its quotes.
        {300, "[Token_Ring:IPX_8022\" \"]\r\nNetwork=0x00000001\r\n", "[Token_Ring:IPX_8022\" \"]\r\n"},
        // An unknown key of a known section: quoted and escaped, as read.
        {300, "[System]\r\n\"a b\\\\c\"=\"v w\"\r\n", "\"a b\\\\c\"=\"v w\"\r\n"},
        // A last line that still ends in '|' once its continuation was read.
        {300, "[Other]\r\nend=a||", "end=a|\"\"\r\n"},
        {4, "[Unknown\\\\Part]\r\nk=v\r\n", "[Unknown\\\\Part]\r\nk=v\r\n"},
        {4, "[UserOptions]\r\n\"x=y\"=1\r\n", "\"x=y\"=1\r\n"},
        // Without quoting a text value that begins with a double quote keeps it.
        {200, "[System]\r\nName=\"\"Main\" office\r\n", "Name=\"\"Main\" office\r\n"},
        {200, "[SNMP]\r\nCommunityName3=\"\"\"x\r\n", "CommunityName3=\"\"\"x\r\n"},
    };
    for (const Case& c : cases) {
        auto save = [&](const std::string& text) { return c.kind < 200 ? SaveUsers(text, c.kind) : SaveConfig(text, c.kind); };
        std::string first = save(c.document);
        EXPECT_NE(first.find(c.kept), std::string::npos) << c.document << "\n" << first;
        std::string again = first;
        for (int n = 2; n <= 4; ++n) {
            again = save(again);
            EXPECT_EQ(again, first) << c.document << " save " << n;
        }
    }
}

TEST(Saves, KeysThatBeginWithABracketAreQuotedAlsoWhenEscaped)
{
    // Else a user or kept key "[\"a" would be written as a header line.
    char out[CfgQuotedSize(8)];
    ASSERT_EQ(CfgQuoteKey(true, "[\"a", out, sizeof out), 1);
    EXPECT_STREQ(out, "\"[\\\"a\"");
    ASSERT_EQ(CfgQuoteKey(true, "[a b", out, sizeof out), 1);
    EXPECT_STREQ(out, "\"[a b\"");
}

} // namespace
