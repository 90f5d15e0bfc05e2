// Text codec: logical lines, fields, escapes, quoting, keys, value forms, the line emitter
// and its chunks, retained text and the parse driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "msglib/core/mlmem.h"
#include "msglib/text/textcodec.h"
#include "text_test_util.h"

using namespace texttest;

namespace {

struct LineResult {
    u16 rc;
    std::string line;
    u32 consumed;
};

// Runs the line reader on a buffer filled with X, so the line is taken by its reported size and
// not by a lucky terminator. consumed starts at a marker value, which shows up in a result if the
// reader did not set it.
LineResult NextLine(bool quoting, const std::string& text, u32 capacity = 512)
{
    std::vector<char> buffer(capacity + 1, 'X');
    u32 consumed = 0xDEAD;
    u32 size = capacity;
    u16 rc = CfgNextLine(quoting, reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()), &consumed,
                         buffer.data(), &size);
    if (rc == CFG_LINE_TOO_LONG) {
        return {rc, "", consumed};
    }
    return {rc, std::string(buffer.data(), size), consumed};
}

// Extracts one field and returns it without its separator; used receives how much text was
// consumed, separator included. The buffer has one byte more than max for the terminator.
std::string Field(bool quoting, const std::string& text, char separator, u32 max, u32* used = nullptr)
{
    std::vector<char> field(max + 1);
    u32 size = max;
    u32 n = CfgTokenize(quoting, text.data(), static_cast<u32>(text.size()), separator, field.data(), &size);
    if (used) {
        *used = n;
    }
    // Checked on every call: the reported size has to be the length of the stored field.
    EXPECT_EQ(size, std::strlen(field.data()));
    return field.data();
}

} // namespace

// CR, CR LF and a zero byte end a line, and empty lines before the text are consumed with it. LAST
// is returned as soon as nothing but line ends follows, so a caller gets no extra empty line at
// the end of a file.
TEST(TextLines, PlainAndQuotedLineRules)
{
    // consumed counts source bytes, not the length of the line. "a=1|", "2|" and "3" with their
    // line ends take 6 + 4 + 3 = 13 bytes but join to the five characters a=123. In quoting mode
    // blanks outside quotes disappear.
    struct Case {
        bool quoting;
        std::string text;
        u16 rc;
        std::string line;
        u32 consumed;
    } cases[] = {
        {false, "a=b\r\nc=d", CFG_LINE_OK, "a=b", 5},
        {false, "a=b\rc=d", CFG_LINE_OK, "a=b", 4},
        {false, "a=b\nc=d", CFG_LINE_LAST, "a=b\nc=d", 7},            // LF alone does not end a line
        {false, " \t\r\n\r\nkey = v a l\r\n", CFG_LINE_LAST, "key = v a l", 19},
        {false, std::string("x\0y", 3), CFG_LINE_OK, "x", 2},
        {false, "", CFG_LINE_LAST, "", 0},
        {false, "   \r\n  ", CFG_LINE_LAST, "", 7},
        {false, "a=b|\r\nc", CFG_LINE_OK, "a=b|", 6},                  // no continuation in plain mode
        {true, "key = some value\r\n", CFG_LINE_LAST, "key=somevalue", 18},
        {true, "key = \"some value\"\r\n", CFG_LINE_LAST, "key=\"some value\"", 20},
        {true, "a=b |  \r\nc=d\r\n", CFG_LINE_LAST, "a=bc=d", 14},     // continuation joins
        {true, "a=1|\r\n2|\r\n3\r\nnext", CFG_LINE_OK, "a=123", 13},
        {true, "a=\"x |\r\ny z\"\r\n", CFG_LINE_LAST, "a=\"x y z\"", 14}, // quote state carried over
        {true, "|\r\nb", CFG_LINE_OK, "|", 3},                          // the first character is never examined
        {true, "a=\\\" b\r\n", CFG_LINE_LAST, "a=\\\"b", 8},           // an escaped quote does not open quotes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineResult r = NextLine(c.quoting, c.text);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

// The size includes the terminator: abcdef needs 7, so 6 is too small. Position and size stay as
// they were, which lets the caller retry the same line with a larger buffer, as the parse driver
// has to.
TEST(TextLines, LineThatDoesNotFitConsumesNothing)
{
    std::string text = "abcdef\r\n";
    std::vector<char> buffer(6);
    u32 consumed = 77;
    u32 size = 6;
    EXPECT_EQ(CfgNextLine(false, reinterpret_cast<const u8*>(text.data()), 8, &consumed, buffer.data(), &size),
              CFG_LINE_TOO_LONG);
    EXPECT_EQ(consumed, 77u);
    EXPECT_EQ(size, 6u);
    size = 7;
    std::vector<char> bigger(7);
    EXPECT_EQ(CfgNextLine(false, reinterpret_cast<const u8*>(text.data()), 8, &consumed, bigger.data(), &size),
              CFG_LINE_LAST);
    EXPECT_STREQ(bigger.data(), "abcdef");
}

TEST(TextLines, MeasureOnlyAndSkipLine)
{
    std::string text = "  [Users]\r\n\r\n\r\nbob=/di\r\n";
    FakeTask t(3);
    t.Load(text);
    // The header line takes 11 bytes and the two empty lines after it 4 more, so one skip of 15
    // lands directly on bob.
    EXPECT_EQ(StreamSkipLine(t.task.stream, false), 15u);
    // unread and readPosition must move by the same amount, or the stream would lose track of its
    // end.
    EXPECT_EQ(t.task.stream->unread, text.size() - 15);
    EXPECT_EQ(t.task.stream->readPosition, 15u);
}

TEST(TextFields, TokenizeRules)
{
    u32 used = 0;
    EXPECT_EQ(Field(false, "key=value", '=', 255, &used), "key");
    EXPECT_EQ(used, 4u);
    // In plain mode a quote is an ordinary character, so the comma behind it still separates.
    // Quoting mode reads the same text as a,b and consumes 6 bytes, the closing quote and the
    // comma included.
    EXPECT_EQ(Field(false, "\"a,b\",c", ',', 255), "\"a");
    EXPECT_EQ(Field(true, "\"a,b\",c", ',', 255, &used), "a,b");
    EXPECT_EQ(used, 6u);
    EXPECT_EQ(Field(true, "x\\101y\\qz\\\\", 0, 255), "xAyqz\\");
    // A separator of 0 means the rest of the line, not the rest of the text: CR still ends the
    // field.
    EXPECT_EQ(Field(false, "line\rrest", 0, 255), "line");
    // A field never takes more than its size; the rest of the token is consumed and dropped.
    EXPECT_EQ(Field(false, "abcdefgh,next", ',', 3, &used), "abc");
    EXPECT_EQ(used, 9u);
    // A backslash at the very end reads nothing beyond the text.
    std::string tail = "ab\\";
    EXPECT_EQ(Field(true, tail, 0, 255), "ab\\");
}

// A backslash takes up to three octal digits or else stands for the character after it. The
// decoder advances the caller's pointer, so each row checks the byte and the distance. The end
// pointer is what lets a lone backslash come back as itself.
TEST(TextFields, Escapes)
{
    struct Case {
        const char* text;
        u8 byte;
        int length;
    } cases[] = {
        {"\\101", 'A', 4}, {"\\377", 0xFF, 4}, {"\\200", 0x80, 4}, {"\\q", 'q', 2},
        {"\\\"", '"', 2},  {"\\18x", '1', 2},  {"\\", '\\', 1},    {"\\0898", 0, 4}, // stops at the first 8 or 9
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        EXPECT_EQ(CfgDecodeEscape(&p, c.text + std::strlen(c.text)), c.byte) << c.text;
        EXPECT_EQ(p - c.text, c.length) << c.text;
    }
    char out[8];
    // True means that out holds the escape and must be used; false, as for a, means that the
    // character can be written as it is.
    EXPECT_TRUE(CfgEncodeEscape(0xE9, out));
    EXPECT_STREQ(out, "\\351");
    EXPECT_TRUE(CfgEncodeEscape('"', out));
    EXPECT_STREQ(out, "\\\"");
    EXPECT_TRUE(CfgEncodeEscape('\\', out));
    EXPECT_STREQ(out, "\\\\");
    EXPECT_TRUE(CfgEncodeEscape('\r', out));
    EXPECT_STREQ(out, "\\015");
    EXPECT_FALSE(CfgEncodeEscape('a', out));
}

// The result tells the caller which text to write: 0 the original value, 1 the contents of out, -1
// neither, because out is too small.
TEST(TextFields, QuoteValue)
{
    // Blank, tab, | and the separator in use bring quotes around the value. High bytes, backslash
    // and line ends become escapes, which alone need no quotes: caf\351 stays bare. Plain mode
    // knows neither form and returns 0 even for a value with a blank.
    struct Case {
        bool quoting;
        const char* value;
        char separator;
        int result;
        const char* out;
    } cases[] = {
        {true, "plain", 0, 0, ""},
        {false, "has blank", 0, 0, ""},
        {true, "has blank", 0, 1, "\"has blank\""},
        {true, "tab\there", 0, 1, "\"tab\there\""},
        {true, "pipe|", 0, 1, "\"pipe|\""},
        {true, "a,b", ',', 1, "\"a,b\""},
        {true, "a,b", 0, 0, ""},
        {true, "say \"hi\"", 0, 1, "\"say \\\"hi\\\"\""},
        {true, "caf\xE9", 0, 1, "caf\\351"},
        {true, "back\\slash", 0, 1, "back\\\\slash"},
        {true, "555/sh", '/', 1, "\"555/sh\""},
        {true, "two\r\nlines", 0, 1, "two\\015\\012lines"},
    };
    for (const Case& c : cases) {
        // Starts empty so that a result of 0 can be seen to have written nothing.
        char out[64] = "";
        EXPECT_EQ(CfgQuoteValue(c.quoting, c.value, c.separator, out, sizeof out), c.result) << c.value;
        EXPECT_STREQ(out, c.out) << c.value;
    }
    char small[4];
    // With its quotes and terminator "a b c" needs 8 bytes, and there are 4.
    EXPECT_EQ(CfgQuoteValue(true, "a b c", 0, small, sizeof small), -1);
}

// Sends each value through quoting, the line reader and both ways of taking a value apart. The
// line reader matters here, since it removes blanks outside quotes and would damage a value that
// was not quoted well enough.
TEST(TextFields, QuotedValuesReadBackEqual)
{
    const char* values[] = {"has blank", "tab\tx", "a|b", "q\"uote", "caf\xE9", "x\\y", "cr\rlf\n", ""};
    for (const char* v : values) {
        char quoted[64];
        int r = CfgQuoteValue(true, v, 0, quoted, sizeof quoted);
        std::string line = std::string("key=") + (r ? quoted : v) + "\r\n";
        LineResult l = NextLine(true, line);
        ASSERT_NE(l.rc, CFG_LINE_TOO_LONG);
        char back[64];
        // The offset of 4 steps over "key=".
        CfgCopyValue(true, l.line.c_str() + 4, back, 63);
        EXPECT_STREQ(back, v);
        EXPECT_EQ(Field(true, l.line.substr(4), 0, 63), v);
    }
}

TEST(TextFields, CopyValueExpectWordKeyEqual)
{
    char out[16];
    CfgCopyValue(false, "\"quoted\"", out, 15);
    EXPECT_STREQ(out, "quoted\"");
    CfgCopyValue(true, "\"quoted\"", out, 15);
    EXPECT_STREQ(out, "quoted");
    // The limit does not count the terminator: 5 characters are kept and a sixth byte is written.
    CfgCopyValue(false, "0123456789abcdefgh", out, 5);
    EXPECT_STREQ(out, "01234");

    // Starts at 99 so that the 0 expected for a bare zf is known to have been stored.
    u16 n = 99;
    EXPECT_EQ(CfgExpectWord("NBP12", "nbp", &n), 0u);
    EXPECT_EQ(n, 12);
    // A word without a number is accepted as number 0, so rejecting 0 is up to the caller, as the
    // zone name reader does for zn0.
    EXPECT_EQ(CfgExpectWord("zf", "zf", &n), 0u);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(CfgExpectWord("zn4", "zf", &n), ML_ERR_INVALID_DATA);
    EXPECT_EQ(CfgExpectWord("z", "zf", &n), ML_ERR_INVALID_DATA);

    // Like strcmp, 0 means equal, so the result must not be used as a truth value. Case does not
    // matter, and blanks before or inside the word are skipped, but two blanks at the end make it
    // different.
    EXPECT_EQ(CfgKeyEqual("Enabled", "Enabled"), 0);
    EXPECT_EQ(CfgKeyEqual("Enabled ", "Enabled"), 0);
    EXPECT_EQ(CfgKeyEqual("enabled", "ENABLED"), 0);
    EXPECT_EQ(CfgKeyEqual(" En abled", "Enabled"), 0);
    EXPECT_EQ(CfgKeyEqual("Enabled  ", "Enabled"), 1);
    EXPECT_EQ(CfgKeyEqual("Enable", "Enabled"), 1);
    EXPECT_EQ(CfgKeyEqual("Enabledx", "Enabled"), 1);
}

// Outside its table CfgKeyword returns an empty string and CfgListKeyword a null pointer, so
// callers of the second have to check. "None" stands at both 37 and 60, so a text does not lead
// back to one index.
TEST(TextKeywords, TablesAndPortNames)
{
    EXPECT_STREQ(CfgKeyword(0), "");
    EXPECT_STREQ(CfgKeyword(1), "[System]");
    EXPECT_STREQ(CfgKeyword(37), "None");
    EXPECT_STREQ(CfgKeyword(60), "None");
    EXPECT_STREQ(CfgKeyword(CFG_KW_APPLETALK_ALIASES), "[AppleTalk Aliases]");
    EXPECT_STREQ(CfgKeyword(134), "LanToLanLocked");
    EXPECT_STREQ(CfgKeyword(135), "");
    EXPECT_STREQ(CfgListKeyword(0), "[ZoneNames]");
    EXPECT_STREQ(CfgListKeyword(12), "h");
    EXPECT_EQ(CfgListKeyword(13), nullptr);

    EXPECT_EQ(AtPortNumber("serial3:at"), 10);
    EXPECT_EQ(AtPortNumber("Ethernet:ETALK2"), 5);
    EXPECT_EQ(AtPortNumber("*"), 2);
    // An unknown name becomes 1 and an unknown number becomes "*", which itself reads as 2.
    // Converting there and back therefore preserves known ports only.
    EXPECT_EQ(AtPortNumber("Serial9:AT"), 1);
    EXPECT_EQ(AtPortNumber(""), 1);
    EXPECT_STREQ(AtPortName(15), "Serial8:AT");
    EXPECT_STREQ(AtPortName(4), "Ethernet:ETALK1");
    EXPECT_STREQ(AtPortName(16), "*");
    EXPECT_STREQ(AtPortName(300), "*");
}

TEST(TextValues, NumbersAndBooleans)
{
    EXPECT_EQ(CfgParseNumber16("0x1F"), 31);
    EXPECT_EQ(CfgParseNumber16("0X1f"), 31);
    EXPECT_EQ(CfgParseNumber16("31"), 31);
    EXPECT_EQ(CfgParseNumber16("abc"), 0);
    EXPECT_EQ(CfgParseNumber16(""), 0);
    EXPECT_EQ(CfgParseNumber16("12abc"), 12);
    // Hex input stops after eight digits, so the 9 is dropped and the value does not overflow.
    EXPECT_EQ(CfgParseNumber32("0x123456789"), 0x12345678u);
    EXPECT_EQ(CfgParseNumber32("4000000000"), 4000000000u);
    char hex[16];
    CfgFormatHex32(0xABCDEF, hex);
    EXPECT_STREQ(hex, "0x00ABCDEF");
    for (const char* t : {"1", "yes", "Y", "true", "T"}) {
        EXPECT_EQ(CfgParseBool(t), 1) << t;
    }
    // The text is judged from its very first character, so a blank before the 1 makes it false.
    for (const char* f : {"0", "no", "", "false", " 1"}) {
        EXPECT_EQ(CfgParseBool(f), 0) << f;
    }
    EXPECT_EQ(CfgParseRangeLow("100-200"), 100u);
    EXPECT_EQ(CfgParseRangeHigh("100-200"), 200u);
    // Without a dash the upper end is 0, not a copy of the lower one; callers must handle a single
    // number themselves.
    EXPECT_EQ(CfgParseRangeHigh("100"), 0u);
    u8 bytes[4] = {};
    EXPECT_EQ(CfgParseHexBytes("0xde:ad-be", bytes, 4), 3);
    EXPECT_EQ(bytes[0], 0xDE);
    EXPECT_EQ(bytes[2], 0xBE);
}

TEST(TextValues, IpAddresses)
{
    struct Case {
        const char* text;
        u8 before[4];
        u8 after[4];
    } cases[] = {
        {"10.1.2.3", {9, 9, 9, 9}, {10, 1, 2, 3}},
        {"", {9, 9, 9, 9}, {0, 0, 0, 0}},
        {"10..1.2.3", {9, 9, 9, 9}, {10, 1, 2, 3}},
        {"10.1", {9, 9, 9, 9}, {10, 1, 9, 9}},       // missing pieces keep their bytes
        {"10.256.1.1", {9, 9, 9, 9}, {0, 0, 0, 0}},  // a piece above 255 clears all
        {"1.2.3.4.5.6.7.8", {9, 9, 9, 9}, {1, 2, 3, 4}},
        {"1234567890123456", {9, 9, 9, 9}, {9, 9, 9, 9}}, // longer than 15: unchanged
        {"a.b.c.d", {9, 9, 9, 9}, {0, 0, 0, 0}},
        {"-1.2.3.4", {9, 9, 9, 9}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        u8 a[4];
        std::memcpy(a, c.before, 4);
        CfgParseIpAddress(c.text, a);
        EXPECT_EQ(0, std::memcmp(a, c.after, 4)) << c.text;
    }
    char out[16];
    // All zeros are written as an empty string, and parsing an empty string gives all zeros, so an
    // unset address survives both directions.
    u8 zero[4] = {0, 0, 0, 0};
    CfgFormatIpAddress(zero, out);
    EXPECT_STREQ(out, "");
    u8 a[4] = {192, 168, 0, 254};
    CfgFormatIpAddress(a, out);
    EXPECT_STREQ(out, "192.168.0.254");
}

// Twelve bytes with the high byte first: four of network, six of node and two of socket.
TEST(TextValues, IpxAddresses)
{
    u8 b[12];
    CfgParseIpxAddress("0x0000abcd:00a0c9123456:0x4000", b);
    const u8 want[12] = {0, 0, 0xAB, 0xCD, 0x00, 0xA0, 0xC9, 0x12, 0x34, 0x56, 0x40, 0x00};
    EXPECT_EQ(0, std::memcmp(b, want, 12));
    char out[40];
    CfgFormatIpxAddress(b, out);
    EXPECT_STREQ(out, "0x0000abcd:00a0c9123456:0x4000");
    // Dashes may separate the parts and the node's bytes alike. Short numbers are padded on the
    // left, so 0x10 ends up in the last of the four network bytes.
    CfgParseIpxAddress("0x10:00-a0-c9-12-34-56-0x451", b);
    EXPECT_EQ(b[3], 0x10);
    EXPECT_EQ(b[9], 0x56);
    EXPECT_EQ(MLGetBE16(b + 10), 0x451);
    CfgParseIpxAddress("0x10:00a0c9", b); // node breaks off: only the network
    EXPECT_EQ(b[3], 0x10);
    // The previous call left a full node in b, so the zeros prove that an incomplete node is
    // cleared and not just skipped. The OR is 0 only if all six bytes are.
    EXPECT_EQ(b[4] | b[5] | b[6] | b[7] | b[8] | b[9], 0);
    CfgParseIpxAddress("nonsense", b);
    EXPECT_EQ(MLGetBE32(b), 0u);
}

// ---------------------------------------------------------------------------------------
// Writer

TEST(TextWriter, FileGetsEmptyLineBeforeEveryHeader)
{
    // A true sink stands for a file and a false one for an upload; the blank line before a header
    // belongs to files.
    FakeTask t(3, 4096);
    MemoryTextSink sink(true);
    Transfer x(t, &sink);
    EXPECT_EQ(CfgWriteLine(x.tx, "FormatVersion", "3", "[Version]", 2), 0u);
    EXPECT_EQ(CfgWriteLine(x.tx, "bob", "/di", "[Users]", 2), 0u);
    // A null header continues the section of the line before.
    EXPECT_EQ(CfgWriteLine(x.tx, "ann", "/do", nullptr, 2), 0u);
    EXPECT_EQ(CfgFlushChunk(x.tx, 2), 0u);
    EXPECT_EQ(sink.text, "\r\n[Version]\r\nFormatVersion=3\r\n\r\n[Users]\r\nbob=/di\r\nann=/do\r\n");
    EXPECT_EQ(sink.chunks.size(), 1u);
}

// Every chunk must make sense by itself, so a section that continues in a new chunk gets its
// header again. After 31 of 32 bytes the third line, 15 bytes long, no longer fits and starts a
// chunk of 9 + 15.
TEST(TextWriter, UploadChunksRepeatTheirSectionHeader)
{
    FakeTask t(4, 32);
    MemoryTextSink sink(false);
    Transfer x(t, &sink);
    ASSERT_EQ(CfgWriteLine(x.tx, "aaaa", "1111", "[Users]", 2), 0u); // 9 + 11
    ASSERT_EQ(CfgWriteLine(x.tx, "bbbb", "2222", nullptr, 2), 0u);   // 11: 31
    ASSERT_EQ(CfgWriteLine(x.tx, "cccc", "33333333", nullptr, 2), 0u); // new chunk
    ASSERT_EQ(CfgWriteLine(x.tx, "k", "v", "[Other]", 2), 0u);       // header starts a new chunk
    ASSERT_EQ(CfgFlushChunk(x.tx, 2), 0u);
    ASSERT_EQ(sink.chunks.size(), 3u);
    EXPECT_EQ(sink.chunks[0], "[Users]\r\naaaa=1111\r\nbbbb=2222\r\n");
    EXPECT_EQ(sink.chunks[1], "[Users]\r\ncccc=33333333\r\n");
    EXPECT_EQ(sink.chunks[2], "[Other]\r\n[Other]\r\nk=v\r\n");
    for (const std::string& c : sink.chunks) {
        EXPECT_LE(c.size(), 32u);
    }
}

TEST(TextWriter, LongLineGoesOnItsOwn)
{
    FakeTask t(4, 64);
    MemoryTextSink sink(false);
    Transfer x(t, &sink);
    std::string value(700, 'v');
    ASSERT_EQ(CfgWriteLine(x.tx, "a", "1", "[Users]", 2), 0u);
    ASSERT_EQ(CfgWriteLine(x.tx, "long", value.c_str(), nullptr, 2), 0u);
    ASSERT_EQ(CfgWriteLine(x.tx, "b", "2", nullptr, 2), 0u);
    ASSERT_EQ(CfgFlushChunk(x.tx, 2), 0u);
    ASSERT_EQ(sink.chunks.size(), 3u);
    // The value is far longer than the chunk size of 64. The text before it is sent first, then
    // the line goes out whole, as lines are not split.
    EXPECT_EQ(sink.chunks[1], "[Users]\r\nlong=" + value + "\r\n");
    EXPECT_EQ(sink.chunks[2], "b=2\r\n");
    // Checked while the transfer is still open, so the memory for the long line must be gone right
    // after that line was sent.
    EXPECT_EQ(MLLiveBlocks(), 0);
}

// A line break in a key or value would start a new line when read back, an = would move the end of
// the key, and a leading [ would look like a header. Such a key is accepted once it is in quotes.
TEST(TextWriter, RefusesLinesThatWouldInjectStructure)
{
    FakeTask t(3, 512);
    MemoryTextSink sink(true);
    Transfer x(t, &sink);
    EXPECT_EQ(CfgWriteLine(x.tx, "bob", "/di\r\n[Evil]", "[Users]", 2), ML_ERR_INVALID_DATA);
    EXPECT_EQ(CfgWriteLine(x.tx, "bob\nx", "/di", nullptr, 2), ML_ERR_INVALID_DATA);
    EXPECT_EQ(CfgWriteLine(x.tx, "a=b", "/di", nullptr, 2), ML_ERR_INVALID_DATA);
    EXPECT_EQ(CfgWriteLine(x.tx, "[x", "/di", nullptr, 2), ML_ERR_INVALID_DATA);
    EXPECT_EQ(CfgWriteLine(x.tx, "\"a=b\"", "/di", nullptr, 2), 0u);
    char key[16];
    // Plain mode has no quotes to protect such a key, so -1 tells the caller that it cannot be
    // written at all.
    EXPECT_EQ(CfgQuoteKey(false, "a=b", key, sizeof key), -1);
    EXPECT_EQ(CfgQuoteKey(true, "[x", key, sizeof key), 1);
    EXPECT_STREQ(key, "\"[x\"");
}

TEST(TextWriter, SinkFailureEndsTheWriter)
{
    FakeTask t(4, 16);
    MemoryTextSink sink(false);
    sink.failAt = 1;
    Transfer x(t, &sink);
    // Header and line fill the 16 bytes exactly, so nothing is sent yet. The failure shows up one
    // call later, when the second line forces the chunk out.
    ASSERT_EQ(CfgWriteLine(x.tx, "aaaa", "1111", "[U]", 2), 0u);
    EXPECT_EQ(CfgWriteLine(x.tx, "bbbb", "2222", nullptr, 2), ML_ERR_OVERRUN);
}

TEST(TextWriter, FileSinkWritesAndReportsShortWrites)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    FileTextSink sink(f);
    EXPECT_EQ(sink.Write("abc", 3, 2), 0u);
    std::fflush(f);
    EXPECT_EQ(std::ftell(f), 3);
    // The test closes the file while the sink still exists, so the sink must not close it too.
    std::fclose(f);
    // On Linux every write to this device fails as if the disk were full; where it does not exist
    // this part is skipped.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full) {
        // Without this the three bytes would fit in the stream's buffer, and the failure would not
        // appear before a flush.
        std::setvbuf(full, nullptr, _IONBF, 0);
        FileTextSink bad(full);
        EXPECT_EQ(bad.Write("abc", 3, 2), ML_ERR_OVERRUN);
        std::fclose(full);
    }
}

// ---------------------------------------------------------------------------------------
// Retained text

TEST(TextKept, KeepUnknownSharesHeaders)
{
    TEXT_TRANSFER tx;
    KeptText kept;
    CfgKeepUnknown(tx, kept, "[UserOptions]", "Foo", "1");
    CfgKeepUnknown(tx, kept, "[UserOptions]", "Bar", "2");
    CfgKeepUnknown(tx, kept, "[Version]", "Baz", "3");
    // Null key and value record the header alone. In the next call a null header continues that
    // section and a null key stores the value as a complete line.
    CfgKeepUnknown(tx, kept, "[Odd]", nullptr, nullptr);
    CfgKeepUnknown(tx, kept, nullptr, nullptr, "whole line");
    EXPECT_STREQ(kept.keptText(),
                 "[UserOptions]\r\nFoo=1\r\nBar=2\r\n\r\n[Version]\r\nBaz=3\r\n\r\n[Odd]\r\nwhole line\r\n");
    EXPECT_EQ(kept.keptLength(), std::strlen(kept.keptText()));
    EXPECT_EQ(kept.keptSize(), 2048);
}

// 400 lines of 102 bytes would need about 40 KB. Growth stops at 15 steps, 30720 bytes, because
// the sixteenth would reach 32768; later additions are refused and leave the text as it was.
TEST(TextKept, GrowsInStepsAndStopsBelow32K)
{
    TEXT_TRANSFER tx;
    KeptText kept;
    std::string line(100, 'x');
    CfgKeepUnknown(tx, kept, "[S]", nullptr, nullptr);
    u16 last = 0;
    for (int i = 0; i < 400; ++i) {
        CfgKeepUnknown(tx, kept, nullptr, nullptr, line.c_str());
        EXPECT_EQ(kept.keptSize() % 2048, 0);
        last = kept.keptLength();
    }
    EXPECT_LT(kept.keptSize(), 32768);
    EXPECT_EQ(kept.keptSize(), 30720);
    EXPECT_EQ(last, kept.keptLength());
    EXPECT_LE(kept.keptLength() + 1, kept.keptSize());
    // An addition that does not fit even one step of growth is refused.
    KeptText small;
    std::string huge(5000, 'y');
    // One addition may enlarge the block by a single step of 2048, so 5000 characters are refused
    // whole and nothing is cut.
    EXPECT_EQ(CfgKeepUnknown(tx, small, nullptr, nullptr, huge.c_str()), 0);
    EXPECT_TRUE(small.empty());
}

TEST(TextKept, ValueSemantics)
{
    TEXT_TRANSFER tx;
    KeptText a;
    CfgKeepUnknown(tx, a, "[S]", "k", "v");
    KeptText b = a;
    EXPECT_TRUE(a == b);
    // Equal text in separate buffers: each object owns its copy, so adding to b must not change a.
    EXPECT_NE(a.keptText(), b.keptText());
    CfgKeepUnknown(tx, b, nullptr, "k2", "v2");
    EXPECT_FALSE(a == b);
    EXPECT_STREQ(a.keptText(), "[S]\r\nk=v\r\n");
    KeptText c(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.keptText(), nullptr);
    a = c;
    EXPECT_TRUE(a == c);
    c.clear();
    EXPECT_STREQ(a.keptText(), "[S]\r\nk=v\r\nk2=v2\r\n");
    MLTestFailAllocation(1);
    // Assign can return an error code. A constructor cannot, so the copy below throws bad_alloc
    // for the same failure.
    EXPECT_EQ(c.Assign(a), ML_ERR_NO_MEMORY);
    MLTestFailAllocation(0);
    EXPECT_TRUE(c.empty());
    MLTestFailAllocation(1);
    EXPECT_THROW({ KeptText d(a); }, std::bad_alloc);
    MLTestFailAllocation(0);
}

TEST(TextKept, WriteKeptReplaysThroughTheChunks)
{
    TEXT_TRANSFER scratch;
    KeptText kept;
    CfgKeepUnknown(scratch, kept, "[Custom]", "Color", "blue");
    CfgKeepUnknown(scratch, kept, "[Custom]", "Size", "large");
    CfgKeepUnknown(scratch, kept, "[More]", "x", "1");

    FakeTask file(4, 4096);
    MemoryTextSink fileSink(true);
    {
        Transfer x(file, &fileSink);
        ASSERT_EQ(CfgWriteKept(x.tx, kept, 2), 0u);
    }
    EXPECT_EQ(fileSink.text, "\r\n[Custom]\r\nColor=blue\r\nSize=large\r\n\r\n[More]\r\nx=1\r\n");

    // A header of 10 bytes and a line of 12 make 22, and a second line would pass the 24 allowed.
    // Each [Custom] line thus travels in its own chunk.
    FakeTask upload(4, 24);
    MemoryTextSink uploadSink(false);
    {
        Transfer x(upload, &uploadSink);
        ASSERT_EQ(CfgWriteKept(x.tx, kept, 2), 0u);
    }
    ASSERT_EQ(uploadSink.chunks.size(), 3u);
    EXPECT_EQ(uploadSink.chunks[0], "[Custom]\r\nColor=blue\r\n");
    EXPECT_EQ(uploadSink.chunks[1], "[Custom]\r\nSize=large\r\n");
    EXPECT_EQ(uploadSink.chunks[2], "[More]\r\n[More]\r\nx=1\r\n"); // a header starting a chunk stands twice

    FakeTask none(4, 0);
    MemoryTextSink nothing(true);
    Transfer x(none, &nothing);
    // A chunk size of 0 turns writing off: the call succeeds and the sink gets nothing.
    EXPECT_EQ(CfgWriteKept(x.tx, kept, 2), 0u);
    EXPECT_TRUE(nothing.text.empty());
}

// ---------------------------------------------------------------------------------------
// Parse driver

namespace {

struct Seen {
    std::vector<std::string> lines;
};

// The driver hands keys of sections with a nonzero id to the dispatcher; a section with id 0 goes
// to the retained text.
u16 TestSectionId(void*, const char* header)
{
    if (std::strcmp(header, "[A]") == 0) {
        return 1;
    }
    if (std::strcmp(header, "[B]") == 0) {
        return 2;
    }
    return 0;
}

// The dispatcher's record pointer already carries the retained text, so the collected lines reach
// it this way. Parse sets it around each run, and TestDispatch must not be called outside one.
Seen* g_seen = nullptr;

// Two key names have a fixed role: unknown is passed on to the retained text and fail returns an
// error. Other keys are noted with section number and header, so a test can check the routing as
// well.
u32 TestDispatch(TEXT_TRANSFER& tx, void* record, u16 section, const char* key, const char* value,
                 const char* header)
{
    if (std::strcmp(key, "unknown") == 0) {
        CfgKeepUnknown(tx, *static_cast<KeptText*>(record), header, key, value);
        return 0;
    }
    if (std::strcmp(key, "fail") == 0) {
        return ML_ERR_INVALID_DATA;
    }
    g_seen->lines.push_back(std::to_string(section) + ":" + header + ":" + key + "=" + value);
    return 0;
}

u32 Parse(const std::string& text, bool quoting, Seen& seen, KeptText& kept, bool continueOnInvalid = false,
          unsigned failAllocation = 0)
{
    FakeTask t(4);
    t.Load(text);
    // Armed after the text is loaded, so that the count starts with the allocations of the
    // transfer and the parser.
    MLTestFailAllocation(failAllocation);
    Transfer x(t, nullptr, quoting);
    TEXT_DOCUMENT_READER reader;
    // The same object serves the dispatcher and the driver, so unknown keys and unknown sections
    // end up in one text in document order.
    reader.record = &kept;
    reader.kept = &kept;
    reader.sectionId = TestSectionId;
    reader.dispatchKey = TestDispatch;
    reader.continueOnInvalid = continueOnInvalid;
    g_seen = &seen;
    u32 r = TextParseDocument(x.tx, reader);
    MLTestFailAllocation(0);
    // Holds after failures too: the task's count and the stream's own must agree wherever the
    // parser stopped.
    EXPECT_EQ(t.task.streamCount, t.task.stream->unread);
    g_seen = nullptr;
    return r;
}

} // namespace

TEST(TextParse, SectionsKeysAndRetainedSections)
{
    // Keys before the first header are dropped, and so are comments and empty lines, even in the
    // retained section. [B] uses bare CR line ends. k2=v=2 is split at the first =, and a line
    // without one is a key with an empty value.
    std::string text = "early=ignored\r\n"
                       "[A]\r\n"
                       "k1=v1\r\n"
                       "\r\n"
                       "unknown=kept\r\n"
                       "[Odd]\r\n"
                       "; a comment\r\n"
                       "line one\r\n"
                       "\r\n"
                       "line=two\r\n"
                       "[B]\r"
                       "k2=v=2\r"
                       "novalue\r\n";
    Seen seen;
    KeptText kept;
    EXPECT_EQ(Parse(text, false, seen, kept), 0u);
    ASSERT_EQ(seen.lines.size(), 3u);
    EXPECT_EQ(seen.lines[0], "1:[A]:k1=v1");
    EXPECT_EQ(seen.lines[1], "2:[B]:k2=v=2");
    EXPECT_EQ(seen.lines[2], "2:[B]:novalue=");
    EXPECT_STREQ(kept.keptText(), "[A]\r\nunknown=kept\r\n\r\n[Odd]\r\nline one\r\nline=two\r\n");
}

TEST(TextParse, QuotingModeDropsBlanksAndJoinsContinuations)
{
    std::string text = "[A]\r\n key = some value \r\nq = \"kept blanks\"\r\nlong=one|\r\n  two\r\n";
    Seen seen;
    KeptText kept;
    EXPECT_EQ(Parse(text, true, seen, kept), 0u);
    ASSERT_EQ(seen.lines.size(), 3u);
    EXPECT_EQ(seen.lines[0], "1:[A]:key=somevalue");
    // Quotes are still on the value when the dispatcher gets it; taking them off is the task of
    // the section readers.
    EXPECT_EQ(seen.lines[1], "1:[A]:q=\"kept blanks\"");
    EXPECT_EQ(seen.lines[2], "1:[A]:long=onetwo");
}

// By default the first error ends the parse before k2. With continueOnInvalid the rest is read,
// yet the error is still returned, so the caller learns that a line was lost.
TEST(TextParse, ReaderFailureEndsOrIsCarriedToTheEnd)
{
    std::string text = "[A]\r\nk1=1\r\nfail=x\r\nk2=2\r\n";
    Seen seen;
    KeptText kept;
    EXPECT_EQ(Parse(text, false, seen, kept), ML_ERR_INVALID_DATA);
    EXPECT_EQ(seen.lines.size(), 1u);
    Seen all;
    EXPECT_EQ(Parse(text, false, all, kept, true), ML_ERR_INVALID_DATA);
    EXPECT_EQ(all.lines.size(), 2u);
}

TEST(TextParse, VeryLongLineGrowsTheBuffer)
{
    // More than 65535 characters, so a line length held in 16 bits would fail here.
    std::string value(100000, 'z');
    std::string text = "[A]\r\nk=" + value + "\r\nk2=x\r\n";
    Seen seen;
    KeptText kept;
    EXPECT_EQ(Parse(text, false, seen, kept), 0u);
    ASSERT_EQ(seen.lines.size(), 2u);
    EXPECT_EQ(seen.lines[0].size(), std::string("1:[A]:k=").size() + value.size());
    EXPECT_EQ(MLLiveBlocks(), 0);
}

TEST(TextParse, LineBufferAllocationFailure)
{
    Seen seen;
    KeptText kept;
    EXPECT_EQ(Parse("[A]\r\nk=v\r\n", false, seen, kept, false, 1), ML_ERR_NO_MEMORY);
    std::string value(2000, 'z');
    EXPECT_EQ(Parse("[A]\r\nk=" + value + "\r\n", false, seen, kept, false, 2), ML_ERR_NO_MEMORY); // first doubling
    EXPECT_EQ(MLLiveBlocks(), 0);
}

TEST(TextTransferContext, BeginTakesTheTaskAndEndClearsEverything)
{
    FakeTask t(4, 512, reinterpret_cast<ML_RECORD_CALLBACK>(&ScriptCallback));
    MemoryTextSink sink(false);
    TEXT_TRANSFER tx;
    ASSERT_EQ(TextSinkBegin(tx, &t.task, &sink, true), 0u);
    // A context in use must be refused, not restarted, since that would discard text collected for
    // the first transfer.
    EXPECT_EQ(TextSinkBegin(tx, &t.task, &sink, true), ML_ERR_ILLEGAL_CALL);
    EXPECT_EQ(tx.documentKind, 4);
    EXPECT_EQ(tx.chunkSize, 512);
    EXPECT_TRUE(tx.quoting);
    // Leaves text and a current header behind so that the end has something to clear. Ending sets
    // fill to 0, so a writer must flush before it.
    CfgWriteLine(tx, "k", "v", "[H]", 2);
    TextSinkEnd(tx);
    EXPECT_FALSE(tx.active);
    EXPECT_EQ(tx.sink, nullptr);
    EXPECT_EQ(tx.fill, 0);
    EXPECT_FALSE(tx.quoting);
    EXPECT_STREQ(tx.currentHeader, "");
    EXPECT_TRUE(TextKindQuoting(1) && TextKindQuoting(2) && TextKindQuoting(4) && TextKindQuoting(300));
    EXPECT_FALSE(TextKindQuoting(3) || TextKindQuoting(200));
}
