// The AppleTalk passwords of [LantoLan:AT] and [DialOut:AT].
#include <gtest/gtest.h>

#include <string>

#include "msglib/password.h"
#include "test_cfg_support.h"

using namespace cfgtest;

namespace {

// Follows the two AppleTalk passwords through writing, reading, delta comparison and undecodable
// input. WithPasswords fills a default record with plain texts, which the writer turns into
// scrambled values of 26 characters. ValueOf then picks a value out of the text by looking for the
// key behind a CR LF, so it finds the first such key in whatever section, but not one on the very
// first line.
std::string ValueOf(const std::string& text, const std::string& key)
{
    std::size_t at = text.find("\r\n" + key + "=");
    if (at == std::string::npos) {
        return "<none>";
    }
    // The 3 stands for the CR LF before the key and the = behind it. When no CR LF follows the
    // value, the rest of the text is returned.
    at += key.size() + 3;
    return text.substr(at, text.find("\r\n", at) - at);
}

CfgRecord WithPasswords(const char* zorlp, const char* dialOut)
{
    CfgRecord r = DefaultRecord();
    CfgSetText(r.data.zorlpPassword, sizeof r.data.zorlpPassword, zorlp);
    CfgSetText(r.data.dialOutAtPassword, sizeof r.data.dialOutAtPassword, dialOut);
    return r;
}

TEST(CfgAtPassword, EveryWriteScramblesAfreshAndReadsBack)
{
    CfgRecord r = WithPasswords("Secret7", "out");
    std::string first = Write(r, nullptr, 300);
    std::string second = Write(r, nullptr, 300);
    std::string a = ValueOf(first, "ZORLPPassword");
    std::string b = ValueOf(second, "ZORLPPassword");
    EXPECT_EQ(a.size(), 26u);
    EXPECT_EQ(b.size(), 26u);
    // The same password gives different text on each write, so scrambled values cannot be compared
    // with one another.
    EXPECT_NE(a, b);
    // The CR LF in the search keeps this from matching the tail of ZORLPPassword. Three letters
    // also give 26 characters, so the length does not reveal the password's own.
    EXPECT_EQ(ValueOf(first, "Password").size(), 26u);
    for (const std::string& text : {first, second}) {
        CfgRecord back = DefaultRecord();
        ASSERT_EQ(Read(text, 300, back), 0u);
        EXPECT_STREQ(back.data.zorlpPassword, "Secret7");
        EXPECT_STREQ(back.data.dialOutAtPassword, "out");
        EXPECT_TRUE(back.kept.empty());
    }
    // the text form is the password encoding's own
    char plain[8] = {};
    PasswordToPlain(VERSION_3, a.c_str(), plain, 7);
    EXPECT_STREQ(plain, "Secret7");
}

TEST(CfgAtPassword, EmptyPasswordsAreNotWrittenWhole)
{
    CfgRecord r = WithPasswords("", "");
    std::string text = Write(r, nullptr, 300);
    EXPECT_EQ(ValueOf(text, "ZORLPPassword"), "<none>");
    EXPECT_EQ(text.find("[DialOut:AT]"), std::string::npos);
    // The [LantoLan:AT] section still appears for its other keys, while [DialOut:AT] vanishes with
    // its password.
    EXPECT_NE(text.find("[LantoLan:AT]\r\nZORLP=0\r\n"), std::string::npos);
}

TEST(CfgAtPassword, DeltaComparesThePlainTextsWithCase)
{
    CfgRecord base = WithPasswords("same", "case");
    CfgRecord r = base;
    // Equal records give no text only because the plain passwords are compared; fresh scrambling
    // would make the written forms differ.
    EXPECT_EQ(Write(r, &base, 300), "");
    CfgSetText(r.data.dialOutAtPassword, sizeof r.data.dialOutAtPassword, "CASE");
    std::string text = Write(r, &base, 300);
    // Searching backwards from position 0 tests that the text begins with this part.
    EXPECT_EQ(text.rfind("\r\n[DialOut:AT]\r\nPassword=", 0), 0u) << text;
    CfgRecord merged = base;
    ASSERT_EQ(Read(text, 300, merged), 0u);
    EXPECT_STREQ(merged.data.dialOutAtPassword, "CASE");
    EXPECT_STREQ(merged.data.zorlpPassword, "same");
}

TEST(CfgAtPassword, TextsThatDoNotDecodeAreKeptAsTheyCame)
{
    for (const char* value : {"short", "AAAAAAAAAAAAAAAAAAAAAAAAA*", "AAAAAAAAAAAAAAAAAAAAAAAAAAA", ""}) {
        CfgRecord r = WithPasswords("keep", "");
        std::string doc = std::string("[LantoLan:AT]\r\nZORLPPassword=") + value + "\r\n";
        ASSERT_EQ(Read(doc, 300, r), 0u);
        // Text that cannot be decoded, an empty value included, must not clear or alter the
        // password already there.
        EXPECT_STREQ(r.data.zorlpPassword, "keep") << value;
        EXPECT_EQ(std::string(r.kept.keptText(), r.kept.keptLength()), doc) << value;
    }
}

} // namespace
