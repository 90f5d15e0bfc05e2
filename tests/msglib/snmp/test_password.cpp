// MD4, the scrambler and its radix-64 text, the password forms and the credential block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msglib/md4.h"
#include "msglib/mlconstants.h"
#include "msglib/password.h"
#include "snmp_test_util.h"

using snmptest::ToHex;

namespace {

// The seed source is a plain function without arguments, so the value has to reach FixedSeed
// through this variable. Drawing does not advance it: each draw gives the same seed until a test
// assigns another.
u16 g_nextSeed = 0;
u16 FixedSeed() { return g_nextSeed; }

// Installs a fixed seed for the test's lifetime.
struct ScopedSeed {
    // MLSetSeedSource hands back the source it replaces, which the destructor installs again.
    // g_nextSeed itself is not restored, so a fixed seed holds only while a ScopedSeed is alive.
    explicit ScopedSeed(u16 seed) : previous(MLSetSeedSource(FixedSeed)) { g_nextSeed = seed; }
    ~ScopedSeed() { MLSetSeedSource(previous); }
    ML_SEED_SOURCE previous;
};

// Md4Block works in place: the message goes in at the front of the 64-byte block and the digest
// comes back in its first 16 bytes. The message must be at most 55 bytes long, since longer ones
// are refused and the copy into the block is not bounded here.
std::string Md4Hex(const std::string& message)
{
    u8 block[64] = {};
    std::memcpy(block, message.data(), message.size());
    EXPECT_EQ(Md4Block(block, static_cast<u16>(message.size())), 0);
    std::string s;
    char b[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(b, sizeof b, "%02x", block[i]);
        s += b;
    }
    return s;
}

// The mask that MLScramble lays over n bytes with a seed: the scramble of zero bytes.
std::vector<u8> Mask(u16 seed, u16 n)
{
    // Scrambling is an exclusive or with a mask that depends on seed and position, so zero input
    // leaves the bare mask. Tests use it to undo a scramble byte by byte without calling the
    // decoder.
    std::vector<u8> zero(n, 0), out(n);
    MLScramble(zero.data(), n, out.data(), n, seed);
    return out;
}

// A tr set naming each character as an octal escape, so that '-' is no range.
std::string TrSet(const std::string& chars)
{
    std::string s;
    char b[8];
    for (unsigned char c : chars) {
        // For example '-' is octal 55 and becomes \055. The buffer needs five bytes: the
        // backslash, three digits and the NUL.
        std::snprintf(b, sizeof b, "\\%03o", c);
        s += b;
    }
    return s;
}

} // namespace

TEST(Md4, Rfc1320OneBlockVectors)
{
    EXPECT_EQ(Md4Hex(""), "31d6cfe0d16ae931b73c59d7e0c089c0");
    EXPECT_EQ(Md4Hex("a"), "bde52cb31de33e46245e05fbdbd6fb24");
    EXPECT_EQ(Md4Hex("abc"), "a448017aaf21d8525fc10ae87aa6729d");
    EXPECT_EQ(Md4Hex("message digest"), "d9130a8164549fe818874806e1c7014b");
    EXPECT_EQ(Md4Hex("abcdefghijklmnopqrstuvwxyz"), "d79e1c308aa5bbcdeea8ed63df412da9");
}

TEST(Md4, MatchesOpensslAtThe55ByteBoundary)
{
    // MD4 adds a 0x80 byte and an 8-byte length to the message, and 55 + 1 + 8 = 64, so 55 bytes
    // are the most that fit in one block.
    for (std::size_t n : {1u, 54u, 55u}) {
        std::string message;
        for (std::size_t i = 0; i < n; ++i) {
            // Steps of 7 through 26 letters give A, H, O, V, C and so on; no letter repeats within
            // 26 bytes, so misplaced bytes change the digest.
            message += static_cast<char>('A' + (i * 7) % 26);
        }
        const std::string path = snmptest::TempPath("md4_input.bin");
        snmptest::WriteFile(path, message.data(), message.size());
        int status = 0;
        // OpenSSL 3 keeps MD4 in the legacy provider, and naming one provider stops the default
        // one from loading by itself, so both are named. With -r the digest comes first on the
        // line, which is why the first 32 characters are compared.
        std::string out =
            snmptest::RunCommand("openssl dgst -md4 -provider legacy -provider default -r " + path + " 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(out.substr(0, 32), Md4Hex(message)) << n;
    }
}

TEST(Md4, RefusesFiftySixBytesAndMore)
{
    u8 block[64];
    std::memset(block, 'x', sizeof block);
    EXPECT_EQ(Md4Block(block, 56), -1);
    EXPECT_EQ(Md4Block(block, 64), -1);
    // A refusal must leave the block as it was, with neither padding nor a partial digest in it.
    for (u8 b : block) {
        EXPECT_EQ(b, 'x');
    }
    u8 digest[16];
    // PasswordMd4 reports a refusal as 0 and clears the digest. An empty password is no refusal:
    // it returns 16 and the digest of the empty message.
    EXPECT_EQ(PasswordMd4(std::string(56, 'p').c_str(), digest), 0);
    EXPECT_EQ(ToHex(digest, 16), ToHex(std::vector<u8>(16, 0)));
    EXPECT_EQ(PasswordMd4("", digest), 16);
    EXPECT_EQ(ToHex(digest, 4), "31 D6 CF E0");
}

TEST(Radix64, MatchesBase64WithTheAlphabetTranslated)
{
    const std::string standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The sizes cover all three remainders of a division by 3, where the text ends differently. 48
    // bytes give 64 characters, which with the NUL still fit the 80-byte text buffer.
    for (u16 n : {0, 1, 2, 3, 4, 5, 18, 19, 20, 48}) {
        std::vector<u8> bytes(n);
        for (u16 i = 0; i < n; ++i) {
            bytes[i] = static_cast<u8>(i * 73 + 200);
        }
        const std::string path = snmptest::TempPath("radix64_input.bin");
        snmptest::WriteFile(path, bytes.data(), bytes.size());
        int status = 0;
        // base64 serves as the reference: -w0 prevents line breaks, the padding is removed because
        // the radix-64 text has none, and tr replaces each character by the one at the same
        // position of ML_RADIX64_ALPHABET.
        std::string want = snmptest::RunCommand("base64 -w0 " + path + " | tr -d '=' | tr '" + TrSet(standard) + "' '" +
                                                    TrSet(ML_RADIX64_ALPHABET) + "'",
                                                &status);
        ASSERT_EQ(status, 0);
        char text[80];
        // With the buffer full of 'Z', the string comparison below succeeds only if the encoder
        // writes its own NUL, also for zero bytes.
        std::memset(text, 'Z', sizeof text);
        u16 count = Radix64Encode(bytes.data(), text, n);
        EXPECT_EQ(count, want.size()) << n;
        EXPECT_EQ(std::string(text), want) << n;

        std::vector<u8> back(n + 3, 0xEE);
        EXPECT_EQ(Radix64Decode(text, back.data(), count), n);
        EXPECT_EQ(ToHex(back.data(), n), ToHex(bytes)) << n;
    }
}

TEST(Radix64, CountsAndRefusals)
{
    u8 b[19] = {};
    char text[32];
    // Six groups of 3 bytes give 24 characters and the byte left over gives 2 more, 26 in all; the
    // NUL is not counted.
    EXPECT_EQ(Radix64Encode(b, text, 19), 26);
    EXPECT_EQ(std::strlen(text), 26u);
    EXPECT_EQ(Radix64Encode(b, text, 0), 0);
    EXPECT_EQ(text[0], '\0');
    u8 out[8];
    // Four characters make 3 bytes. The fifth carries only 6 bits, less than a byte, and is
    // ignored rather than refused.
    EXPECT_EQ(Radix64Decode("AAAAA", out, 5), 3); // a single character left over
    EXPECT_EQ(Radix64Decode("AA=A", out, 4), -1);
    EXPECT_EQ(Radix64Decode("AA+A", out, 4), -1);
    EXPECT_EQ(Radix64Index('A'), 0);
    EXPECT_EQ(Radix64Index('_'), 63);
    EXPECT_EQ(Radix64Index('/'), -1);
    // The NUL that ends the alphabet string must not be found as a 65th character.
    EXPECT_EQ(Radix64Index('\0'), -1);
}

TEST(Radix64, AlphabetAvoidsTheDocumentsSpecialCharacters)
{
    const std::string alphabet = ML_RADIX64_ALPHABET;
    ASSERT_EQ(alphabet.size(), 64u);
    EXPECT_EQ(alphabet.find_first_of("/=\"\\|,+;[]* \t"), std::string::npos);
}

TEST(Scramble, IsItsOwnInverseAndUsesBothTables)
{
    const u8 src[5] = {'h', 'e', 'l', 'l', 'o'};
    u8 once[5], twice[5];
    MLScramble(src, 5, once, 5, 0xFFFE); // seed + i wraps in 16 bits
    MLScramble(once, 5, twice, 5, 0xFFFE);
    EXPECT_EQ(ToHex(twice, 5), ToHex(src, 5));
    auto mask = Mask(0, 3);
    // Byte i of the mask is ML_MIX_TABLE1[(seed + i) mod 2^16 mod 31] combined with an entry of
    // ML_MIX_TABLE2 chosen by i alone. For seed 0xFFFF, byte 0 uses entry 65535 mod 31 = 1 of the
    // first table. Without the 16-bit wrap, byte 1 would use entry 65536 mod 31 = 2 instead of 0.
    EXPECT_EQ(mask[0], ML_MIX_TABLE1[0] ^ ML_MIX_TABLE2[0]);
    auto wrapped = Mask(0xFFFF, 2);
    EXPECT_EQ(wrapped[1], ML_MIX_TABLE1[0] ^ ML_MIX_TABLE2[1]); // (0xFFFF + 1) mod 2^16 = 0
    EXPECT_EQ(wrapped[0], ML_MIX_TABLE1[0xFFFF % 31] ^ ML_MIX_TABLE2[0]);
}

TEST(PasswordForms, GoldenScrambledFormsForTheSimulator)
{
    ScopedSeed seed(0x1234);
    u8 v2[19];
    EXPECT_EQ(PasswordEncode(VERSION_2, "abc", v2), 19);
    // The seed leads in the clear, high byte first, followed by 17 scrambled bytes. The text form
    // below encodes the same 19 bytes: its first group "EjTH" stands for 12 34 C7.
    EXPECT_EQ(ToHex(v2, 19), "12 34 C7 9E C9 CD FD ED 00 EE F3 DA AC 6E 12 79 87 A1 D7");
    char v3[28];
    EXPECT_EQ(PasswordEncode(VERSION_3, "abc", v3), 27);
    EXPECT_STREQ(v3, "EjTHnsnN_e0A7vParG4SeYeh1w");
}

TEST(PasswordForms, ScrambledBytesRepeatThePasswordAndItsNul)
{
    ScopedSeed seed(0x5A5A);
    for (std::string pw : {"", "a", "secret", "sixteen-chars-pw"}) {
        u8 v2[19];
        ASSERT_EQ(PasswordScramble(pw.c_str(), v2, 16), 19);
        EXPECT_EQ(v2[0], 0x5A);
        EXPECT_EQ(v2[1], 0x5A);
        auto mask = Mask(0x5A5A, 17);
        // The appended NUL is part of the repeated pattern. "a" fills the 17 bytes as a, NUL, a,
        // NUL and so on, "" gives 17 NULs, and the 16-character password with its NUL fills them
        // exactly once.
        std::string p = pw + '\0';
        for (int i = 0; i < 17; ++i) {
            EXPECT_EQ(v2[2 + i] ^ mask[i], static_cast<u8>(p[i % p.size()])) << pw << " " << i;
        }
        char plain[17];
        PasswordToPlain(VERSION_2, v2, plain, 16);
        EXPECT_EQ(std::string(plain), pw);
    }
}

TEST(PasswordForms, DifferentSeedsReadBackTheSamePassword)
{
    u8 a[19], b[19];
    {
        ScopedSeed s(1);
        PasswordEncode(VERSION_2, "Tr0ub4dor", a);
    }
    {
        ScopedSeed s(32767);
        PasswordEncode(VERSION_2, "Tr0ub4dor", b);
    }
    // The stored bytes differ, yet both read back, because the reader takes the seed from the
    // first two bytes and needs no seed source. Encoded forms therefore cannot be compared to find
    // out whether two passwords are equal.
    EXPECT_NE(ToHex(a, 19), ToHex(b, 19));
    char pa[17], pb[17];
    PasswordToPlain(VERSION_2, a, pa, 16);
    PasswordToPlain(VERSION_2, b, pb, 16);
    EXPECT_STREQ(pa, "Tr0ub4dor");
    EXPECT_STREQ(pb, "Tr0ub4dor");
}

TEST(PasswordForms, DefaultSeedsStayBelow32768)
{
    for (int i = 0; i < 200; ++i) {
        EXPECT_LT(MLDrawSeed(), 32768);
    }
    // This is installed after the loop, so the loop draws from the default source. MLDrawSeed
    // clears the top bit of whatever the source returns: 0xFFFF becomes 0x7FFF.
    ScopedSeed s(0xFFFF);
    EXPECT_EQ(MLDrawSeed(), 0x7FFF);
}

TEST(PasswordForms, TooLongPasswordsAreRefusedNotCut)
{
    u8 out[28];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(PasswordEncode(VERSION_2, "seventeen-chars-p", out), 0);
    EXPECT_EQ(ToHex(out, 19), ToHex(std::vector<u8>(19, 0)));
    // Exactly the 19 bytes of the form are cleared on refusal; the byte behind them keeps its
    // filler.
    EXPECT_EQ(out[19], 0xEE);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(PasswordEncode(VERSION_3, "seventeen-chars-p", out), 0);
    EXPECT_EQ(ToHex(out, 27), ToHex(std::vector<u8>(27, 0)));
    // The digest form has no 16-character limit. It takes what fits in one MD4 block, so 55
    // characters pass and 56 are refused.
    EXPECT_EQ(PasswordEncode(VERSION_1, std::string(55, 'x').c_str(), out), 16);
    EXPECT_EQ(PasswordEncode(VERSION_1, std::string(56, 'x').c_str(), out), 0);
    EXPECT_EQ(PasswordEncode(ML_PASSWORD_PLAIN, "abc", out), 0);
}

TEST(PasswordForms, TextFormIsReadOnlyWithExactly26ValidCharacters)
{
    ScopedSeed s(77);
    char v3[28];
    ASSERT_EQ(PasswordEncode(VERSION_3, "letmein", v3), 27);
    char plain[17];
    PasswordToPlain(VERSION_3, v3, plain, 16);
    EXPECT_STREQ(plain, "letmein");

    // One character short of 26 makes the whole field unreadable; no shortened password is
    // returned.
    std::string shorter(v3, 25);
    PasswordToPlain(VERSION_3, shorter.c_str(), plain, 16);
    EXPECT_STREQ(plain, "");
    std::string bad = v3;
    bad[3] = '=';
    PasswordToPlain(VERSION_3, bad.c_str(), plain, 16);
    EXPECT_STREQ(plain, "");
    // 28 bytes without a NUL: nothing past the field is read.
    char noNul[28];
    std::memset(noNul, 'A', sizeof noNul);
    PasswordToPlain(VERSION_3, noNul, plain, 16);
    EXPECT_STREQ(plain, "");
}

TEST(PasswordForms, ToPlainCutsToTheFieldAndClearsForOtherForms)
{
    ScopedSeed s(9);
    u8 v2[19];
    PasswordEncode(VERSION_2, "abcdefghij", v2);
    char at[8];
    std::memset(at, 'z', sizeof at);
    // The size counts characters without the NUL, so 7 means that up to 8 bytes are written.
    // Reading cuts a long password, whereas encoding refuses it.
    PasswordToPlain(VERSION_2, v2, at, 7); // an AppleTalk password field of 8 bytes
    EXPECT_STREQ(at, "abcdefg");
    std::memset(at, 'z', sizeof at);
    PasswordToPlain(VERSION_1, v2, at, 7);
    EXPECT_EQ(ToHex(reinterpret_cast<u8*>(at), 8), ToHex(std::vector<u8>(8, 0)));
    // A user without a password has an all-zero field.
    u8 none[28] = {};
    char plain[17];
    std::memset(plain, 'z', sizeof plain);
    PasswordToPlain(VERSION_2, none, plain, 16);
    EXPECT_STREQ(plain, "");
}

TEST(PasswordConvert, BetweenForms)
{
    ScopedSeed s(100);
    // The numbers in the comments below are encoding values, not version numbers: VERSION_2 has
    // the 19 bytes of encoding 3 and VERSION_3 the 27 bytes of encoding 4.
    u8 v2[19];
    char v3[28];
    PasswordEncode(VERSION_2, "open", v2);
    PasswordEncode(VERSION_3, "open", v3);

    u8 out[28];
    // 4 -> 3 takes a fresh seed.
    g_nextSeed = 200;
    ASSERT_EQ(PasswordConvert(VERSION_3, VERSION_2, v3, out), 19);
    EXPECT_EQ(out[0] << 8 | out[1], 200);
    char plain[17];
    PasswordToPlain(VERSION_2, out, plain, 16);
    EXPECT_STREQ(plain, "open");
    // 3 -> 3 copies.
    ASSERT_EQ(PasswordConvert(VERSION_2, VERSION_2, v2, out), 19);
    // The copy keeps the old seed 100 although the source now returns 200, so converting to the
    // same form does not scramble anew.
    EXPECT_EQ(ToHex(out, 19), ToHex(v2, 19));
    // 3 -> 2 digests the plain text.
    ASSERT_EQ(PasswordConvert(VERSION_2, VERSION_1, v2, out), 16);
    u8 digest[16];
    PasswordMd4("open", digest);
    EXPECT_EQ(ToHex(out, 16), ToHex(digest, 16));
    // A digest cannot be turned back.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(PasswordConvert(VERSION_1, VERSION_3, digest, out), 0);
    EXPECT_EQ(ToHex(out, 16), ToHex(std::vector<u8>(16, 0)));
    // Plain to text, reading no more than the 16 plain bytes.
    char plain16[20];
    // The literal is 19 letters and a NUL, so no NUL stands within the first 16 bytes. The
    // conversion must stop by count after 'P', and it cuts here where PasswordEncode would refuse.
    std::memcpy(plain16, "ABCDEFGHIJKLMNOPQRS", 20);
    ASSERT_EQ(PasswordConvert(ML_PASSWORD_PLAIN, VERSION_3, plain16, out), 27);
    PasswordToPlain(VERSION_3, out, plain, 16);
    EXPECT_STREQ(plain, "ABCDEFGHIJKLMNOP");
    // An empty password gives 0 and a zeroed output.
    u8 empty[19] = {};
    std::memset(out, 0xEE, sizeof out);
    // PasswordConvert returns 0 for an empty password as well as for a failure, while
    // PasswordScramble fills all 19 bytes for "".
    EXPECT_EQ(PasswordConvert(VERSION_2, VERSION_3, empty, out), 0);
    EXPECT_EQ(ToHex(out, 27), ToHex(std::vector<u8>(27, 0)));
    EXPECT_EQ(out[27], 0xEE);
}

TEST(PasswordForms, SizesAndVersions)
{
    const u16 sizes[][2] = {{0, 0}, {1, 16}, {2, 16}, {3, 19}, {4, 27}, {5, 0}};
    for (auto& s : sizes) {
        EXPECT_EQ(PasswordEncodingSize(s[0]), s[1]) << s[0];
    }
    const u16 versions[][2] = {{0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 4}};
    for (auto& v : versions) {
        EXPECT_EQ(PasswordVersionToEncoding(v[0]), v[1]) << v[0];
    }
}

TEST(Credentials, GoldenBlockForTheSimulator)
{
    ScopedSeed s(0x7FFF);
    ML_CREDENTIALS block;
    ASSERT_EQ(MLBuildCredentials(&block, "root", "secret"), 0u);
    // The 69 bytes are the marker, two seed bytes with the high one first, and 66 scrambled bytes.
    EXPECT_EQ(ToHex(reinterpret_cast<u8*>(&block), 69),
              "01 7F FF 02 7B 77 E2 A7 00 2F 4E 18 6A B3 3F A2 B6 37 FD D1 D1 26 81 8B E6 31 93 7A B6 53 81 A1 C6 "
              "3C B3 CF AD B5 89 4D B9 6A 60 37 99 48 93 89 14 CD EB 70 85 5D DA AD 7A 6A 43 D5 61 AC B3 E7 14 96 "
              "F9 F2 12");
}

TEST(Credentials, BuildAndUnpack)
{
    ScopedSeed s(4242);
    struct Case {
        std::string user, password;
        bool ok;
    } cases[] = {
        {"root", "", true},
        {"", "", true},
        {"admin", "pw", true},
        {std::string(32, 'u'), std::string(32, 'p'), true}, // 64 characters: both NULs fit
        {std::string(33, 'u'), std::string(32, 'p'), false},
        {std::string(64, 'u'), "", true},
        {std::string(65, 'u'), "", false},
    };
    for (const auto& c : cases) {
        ML_CREDENTIALS block;
        std::memset(&block, 0xEE, sizeof block);
        u32 rc = MLBuildCredentials(&block, c.user.c_str(), c.password.c_str());
        if (!c.ok) {
            EXPECT_EQ(rc, ML_ERR_INVALID_DATA);
            EXPECT_EQ(ToHex(reinterpret_cast<u8*>(&block), 69), ToHex(std::vector<u8>(69, 0)));
            continue;
        }
        ASSERT_EQ(rc, 0u);
        EXPECT_EQ(block.marker, 1);
        EXPECT_EQ(block.seed[0] << 8 | block.seed[1], 4242);
        // User and password, each with its NUL, form one pattern that repeats over the 66 bytes.
        // "root" with an empty password repeats every 6 bytes. 33 and 32 characters would need 67
        // bytes and are refused.
        std::string t = c.user + '\0' + c.password + '\0';
        auto mask = Mask(4242, 66);
        for (int i = 0; i < 66; ++i) {
            ASSERT_EQ(block.scrambled[i] ^ mask[i], static_cast<u8>(t[i % t.size()])) << i;
        }
        char user[65], password[65];
        // The sizes passed here include the NUL, unlike the size given to PasswordToPlain.
        ASSERT_EQ(MLUnpackCredentials(&block, user, sizeof user, password, sizeof password), 0u);
        EXPECT_EQ(std::string(user), c.user);
        EXPECT_EQ(std::string(password), c.password);
    }
}

TEST(Credentials, UnpackRefusesWhatDoesNotFit)
{
    ML_CREDENTIALS block;
    ASSERT_EQ(MLBuildCredentials(&block, "operator", "0123456789abcdefX"), 0u);
    char user[33], password[17];
    // The 17-character password needs 18 bytes. Both outputs end up empty, even the user name that
    // would have fitted.
    EXPECT_EQ(MLUnpackCredentials(&block, user, sizeof user, password, sizeof password), ML_ERR_INVALID_DATA);
    EXPECT_STREQ(user, "");
    EXPECT_STREQ(password, "");
    ASSERT_EQ(MLBuildCredentials(&block, "operator", "0123456789abcdef"), 0u);
    EXPECT_EQ(MLUnpackCredentials(&block, user, sizeof user, password, sizeof password), 0u);
    EXPECT_STREQ(password, "0123456789abcdef");
    // "operator" has 8 characters and needs 9 bytes with its NUL.
    EXPECT_EQ(MLUnpackCredentials(&block, user, 8, password, sizeof password), ML_ERR_INVALID_DATA);
    block.marker = 0;
    EXPECT_EQ(MLUnpackCredentials(&block, user, sizeof user, password, sizeof password), ML_ERR_INVALID_DATA);
    // 66 bytes without the two NULs.
    ML_CREDENTIALS bad{};
    bad.marker = 1;
    // The seed bytes of the block are zero, so the mask of seed 0 makes every byte unscramble to
    // 'x' and the search for the end of the user name meets no NUL.
    auto mask = Mask(0, 66);
    for (int i = 0; i < 66; ++i) {
        bad.scrambled[i] = static_cast<u8>(mask[i] ^ 'x');
    }
    EXPECT_EQ(MLUnpackCredentials(&bad, user, sizeof user, password, sizeof password), ML_ERR_INVALID_DATA);
}
