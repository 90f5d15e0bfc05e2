// The console's shared helpers and its Message Library error messages, as tables of cases.
#include "app/shared/helpers.h"
#include "app/shared/mlrequest.h"
#include "app/shared/resources.h"
#include "platform/ui/core/testdriver.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The parser stores each number as soon as it has been read, so a refused text leaves a partly
// filled address: the cases check the bytes as well as the answer.
TEST(Helpers, IPAddressTexts)
{
    // "10.0.0" stores three numbers and then fails, so the last byte keeps its 9. "1000.0.0.1"
    // fails in the first number and stores nothing. "10.0.0.1.5" fails after all four are stored.
    // One dot after the fourth number is accepted.
    struct {
        const char* text;
        BOOL ok;
        std::array<std::uint8_t, 4> address; // after the call, from 9.9.9.9
    } cases[] = {
        {"10.0.0.1", TRUE, {10, 0, 0, 1}},   {"10.0.0.1.", TRUE, {10, 0, 0, 1}},
        {"", TRUE, {0, 0, 0, 0}},            {"10.0.0", FALSE, {10, 0, 0, 9}},
        {"10.0.0.256", FALSE, {10, 0, 0, 9}}, {"1000.0.0.1", FALSE, {9, 9, 9, 9}},
        {"10.0.0.1.5", FALSE, {10, 0, 0, 1}}, {"10.0.x.1", FALSE, {10, 0, 9, 9}},
        {"255.255.255.255", TRUE, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        // No text in the table contains a 9, so a 9 that is left marks a byte the parser did not
        // write.
        std::array<std::uint8_t, 4> a{9, 9, 9, 9};
        EXPECT_EQ(ParseIPAddress(CString(c.text), a.data()), c.ok) << c.text;
        EXPECT_EQ(a, c.address) << c.text; // a refused text keeps what was read before the fault
    }
    // The longest dotted address has 15 characters, which with the closing null fills this buffer
    // exactly.
    char out[16];
    const std::uint8_t a[4] = {192, 168, 0, 200}, zero[4] = {};
    FormatIPAddress(a, out);
    EXPECT_STREQ(out, "192.168.0.200");
    FormatIPAddress(zero, out);
    EXPECT_STREQ(out, "");
}

TEST(Helpers, IPXTexts)
{
    // Short numbers are padded on the left, so "12" becomes 00 00 00 12. Nine digits are one too
    // many for four bytes, and both letter cases are read. Unlike the IP address parser, a refusal
    // here leaves the target untouched, as the 7s show.
    struct {
        const char* text;
        BOOL ok;
        std::array<std::uint8_t, 4> net;
    } nets[] = {{"12", TRUE, {0, 0, 0, 0x12}}, {"", TRUE, {0, 0, 0, 0}}, {"0000000A", TRUE, {0, 0, 0, 0x0A}},
                {"123456789", FALSE, {7, 7, 7, 7}}, {"12G4", FALSE, {7, 7, 7, 7}}, {"a1b2c3d4", TRUE, {0xA1, 0xB2, 0xC3, 0xD4}}};
    for (const auto& c : nets) {
        std::array<std::uint8_t, 4> n{7, 7, 7, 7};
        EXPECT_EQ(ParseIPXNetwork(CString(c.text), n.data()), c.ok) << c.text;
        EXPECT_EQ(n, c.net) << c.text;
    }
    // A node is not padded as a network number is: eleven digits are refused where twelve are
    // accepted.
    struct {
        const char* text;
        BOOL ok;
    } nodes[] = {{"00001B2C3D4E", TRUE}, {"00001B2C3D4", FALSE}, {"", TRUE}, {"00001B2C3D4Z", FALSE}};
    for (const auto& c : nodes) {
        std::array<std::uint8_t, 6> n{};
        EXPECT_EQ(ParseIPXNode(CString(c.text), n.data()), c.ok) << c.text;
    }
    char out[16];
    const std::uint8_t node[6] = {0, 0, 0x1B, 0x2C, 0x3D, 0x4E}, net[4] = {0, 0, 0, 0x0A}, zero[6] = {};
    FormatIPXNode(node, out);
    EXPECT_STREQ(out, "00001B2C3D4E");
    // The leading zeros are kept, so a network number comes out as eight digits, two for each
    // byte.
    FormatIPXNetwork(net, out);
    EXPECT_STREQ(out, "0000000A");
    FormatIPXNode(zero, out);
    EXPECT_STREQ(out, "");
    FormatIPXNetwork(net, nullptr); // nothing happens
    EXPECT_TRUE(IsMemoryFilled(zero, 0, 6));
    // The node begins with two zero bytes, so the right answer needs a look past the start of the
    // range.
    EXPECT_FALSE(IsMemoryFilled(node, 0, 6));
}

// The arguments run from seconds up to the year, with the month counted from 0 and the year from
// 1900. Accepted dates start at 0 seconds, so -1 can stand for a refused one.
TEST(Helpers, DatesToSeconds)
{
    // {1, 2, 3, 4, 5, 90} is 4 June 1990, 03:02:01: 7459 days of 86400 seconds plus 10921 gives
    // 644468521. The last second of 2036 is accepted and the next day refused, although its
    // seconds would still fit in 32 bits, so the limit is one of years.
    struct {
        int s, m, h, d, mon, y;
        std::int32_t seconds;
    } cases[] = {
        {0, 0, 0, 1, 0, 70, 0},           {0, 0, 0, 29, 1, 100, 951782400}, {0, 0, 0, 29, 1, 99, -1},
        {0, 0, 0, 1, 0, 69, -1},          {0, 0, 0, 1, 0, 137, -1},         {59, 59, 23, 31, 11, 136, 2114380799},
        {60, 0, 0, 1, 0, 70, -1},         {0, 0, 24, 1, 0, 70, -1},         {0, 0, 0, 0, 0, 70, -1},
        {0, 0, 0, 1, 12, 70, -1},         {1, 2, 3, 4, 5, 90, 644468521},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeToSeconds1970(c.s, c.m, c.h, c.d, c.mon, c.y), c.seconds) << c.y << "-" << c.mon << "-" << c.d;
    // Month 1 is February and year 100 is 2000, a leap year. A month outside 0 to 11 has 0 days.
    EXPECT_EQ(DaysInMonth(1, 100), 29);
    EXPECT_EQ(DaysInMonth(1, 99), 28);
    EXPECT_EQ(DaysInMonth(-1, 99), 0);
    EXPECT_EQ(DaysInMonth(12, 99), 0);
}

TEST(Helpers, TruncateWithoutDeviceContext)
{
    // Without a device context the limit counts characters, and the dots count towards it: at 8,
    // five characters and three dots remain. A text that just fits is not cut, and a limit of 2
    // has no room for dots, so the text is simply cut.
    struct {
        const char* text;
        int n;
        BOOL ellipsis;
        const char* result;
    } cases[] = {{"0123456789", 8, TRUE, "01234..."}, {"0123456789", 8, FALSE, "01234567"},
                 {"0123456789", 10, TRUE, "0123456789"}, {"0123456789", 2, TRUE, "01"}, {"", 3, TRUE, ""}};
    for (const auto& c : cases) {
        CString t(c.text);
        EXPECT_STREQ(static_cast<LPCSTR>(TruncateText(t, c.n, nullptr, c.ellipsis)), c.result) << c.text << c.n;
        EXPECT_STREQ(static_cast<LPCSTR>(t), c.text); // the text itself is left alone
    }
}

TEST(Helpers, PortTypesAndNames)
{
    ktw::TestDriver d([](const std::string& m) { ADD_FAILURE() << m; });
    ASSERT_TRUE(LoadConsoleResources());
    struct {
        int index;
        BOOL etherTalk;
        int ports, type;
    } toType[] = {{0, FALSE, 4, 2}, {1, TRUE, 4, 5}, {1, FALSE, 4, 8}, {4, FALSE, 4, 11}, {5, FALSE, 4, 1},
                  {2, TRUE, 4, 8}, {5, TRUE, 4, 11}, {6, TRUE, 4, 1}};
    for (const auto& c : toType)
        EXPECT_EQ(PortIndexToType(c.index, c.etherTalk, c.ports), c.type) << c.index << c.etherTalk;
    // The way back takes no port count, so type 15 gives index 8 (15 - 7) however many ports a
    // device has. With EtherTalk each port moves down one row. Type 5 without EtherTalk falls back
    // to row 0, and types with no row give -1.
    struct {
        int type;
        BOOL etherTalk;
        int index;
    } toIndex[] = {{2, FALSE, 0}, {5, TRUE, 1}, {5, FALSE, 0}, {8, TRUE, 2}, {8, FALSE, 1}, {15, FALSE, 8}, {16, FALSE, -1}, {1, TRUE, -1}};
    for (const auto& c : toIndex)
        EXPECT_EQ(PortTypeToIndex(c.type, c.etherTalk), c.index) << c.type << c.etherTalk;
    // From type 8 on, the port number is the type less 7, up to type 15 for Port 8.
    struct {
        int type;
        const char* name;
    } names[] = {{1, "Unknown Port"}, {7, "Unknown Port"}, {2, "All ports"}, {5, "EtherTalk"}, {8, "Port 1"},
                 {15, "Port 8"}, {0, ""}, {-3, ""}, {16, ""}};
    for (const auto& c : names)
        EXPECT_STREQ(static_cast<LPCSTR>(GetPortTypeName(c.type)), c.name) << c.type;
}

TEST(Helpers, CountedStrings)
{
    std::uint8_t buf[8] = {};
    // The limit counts the text without its leading count byte: "abcdef" is cut to four characters
    // and takes five bytes of the buffer.
    EXPECT_TRUE(StringToCounted(CString("abcdef"), buf, 4));
    EXPECT_EQ(buf[0], 4);
    // The refused call must leave the buffer as it was, because the reads below still expect
    // "abcd" in it.
    EXPECT_FALSE(StringToCounted(CString("abcd"), buf, -1));
    CString s("x");
    EXPECT_TRUE(CountedToString(buf, s));
    EXPECT_STREQ(static_cast<LPCSTR>(s), "abcd");
    // The answer tells whether the string changed, not whether the read worked: s already holds
    // "abcd" from the first read.
    EXPECT_FALSE(CountedToString(buf, s));
}

TEST(ErrorMessages, TextsForResultCodes)
{
    ktw::TestDriver d([](const std::string& m) { ADD_FAILURE() << m; });
    ASSERT_TRUE(LoadConsoleResources());
    const std::string head = "K490 Management Facility was unable to communicate with R1.\n\n";
    // Most codes put their text behind the common head, but 0x8028 and 0x8024 show a bare sentence
    // without an icon, and 0x8039 takes the name as a file's. Codes without a text of their own
    // are shown with eight digits. 0x00018001 shows that the high word is kept.
    struct {
        u32 code;
        const char* name;
        std::string text;
        const char* icon;
    } cases[] = {
        {0x8021, "R1", head + "The request timed out.  Check your connection to the network.", "Information"},
        {0x8028, "R1", "The operation was canceled.", ""},
        {0x8024, "R1", " R1 has no users.", ""},
        {0x00018001, "R1", head + "An unrecognized Message Library error occurred.  The code was 0x00018001.", "Information"},
        {0x8016, "R1", head + "An unrecognized Message Library error occurred.  The code was 0x00008016.", "Information"},
        {0x8039, "A.CN2", "K490 Management Facility was unable to use file A.CN2\n\nA file write error occurred.", "Information"},
        {0x8029, "R1", head + "An attempt to log in to the device failed.", "Information"},
        {0x802A, "R1", head + "SNMP Authentication failure.", "Information"},
    };
    for (const auto& c : cases) {
        // The answer must be queued first, since the box opens and closes inside the report call.
        d.ExpectBox(c.text, IDOK);
        ReportMessageLibraryError(CString(c.name), c.code);
        ASSERT_FALSE(d.Transcript().empty());
        // Other tests give ExpectBox only a fragment of a box's text, so the whole text is
        // compared here.
        EXPECT_EQ(d.Transcript().back().request.text, c.text);
        EXPECT_EQ(d.Transcript().back().request.icon, c.icon) << std::hex << c.code;
    }
    std::size_t shown = d.Transcript().size();
    ReportMessageLibraryError(CString("R1"), 0);
    EXPECT_EQ(d.Transcript().size(), shown); // 0 shows nothing
}

} // namespace
