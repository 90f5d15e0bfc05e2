/*
 * Tests the reading and writing of INI files through the Windows profile calls: lookup rules,
 * defaults, key and section lists, cutting to small buffers, and edits that must leave the rest of
 * a file byte for byte as it was. The fixture writes the same sample file into a temporary folder
 * before each test. Most tests read it through the calls, while the writing tests compare the raw
 * bytes on disk. Further files are created by the tests that need them, and the folder disappears
 * with the fixture.
 */
#include "platform/win/profile.h"

#include "platform/win/dospath.h"
#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The sample holds the awkward cases on purpose: a key and a section that occur twice with
// different case, quoted values, a commented key, an empty value and CP1252 letters.
const std::string kIni =
    "; settings\r\n"
    "[Lookups]\r\n"
    "Count = 42 \r\n"
    "Name=\"  quoted  \"\r\n"
    "Single='x'\r\n"
    "Caf\xE9=cr\xE8me\r\n"
    ";Hidden=1\r\n"
    "Empty=\r\n"
    "count=second\r\n"
    "\r\n"
    "[Devices]\r\n"
    "K490-001=Router\r\n"
    "[lookups]\r\n"
    "Later=never seen\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

class Profile : public ::testing::Test {
protected:
    void SetUp() override { cfg.Write("test.ini", kIni); }
    // Returns the text up to the first NUL, so it suits single values but not lists of keys or
    // sections. The default "DEF" is no value in the sample, which makes a failed lookup visible.
    std::string Get(const char* section, const char* key, const char* def = "DEF")
    {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, File().c_str());
        return buf;
    }
    std::string File() const { return cfg.File("test.ini"); }
    ktwtest::TempConfig cfg;
};

TEST_F(Profile, ReadsValuesWithWindowsRules)
{
    const ReadCase cases[] = {
        { "Lookups", "Count", "42" },              // blanks around the value dropped
        { "LOOKUPS", "count", "42" },              // case-insensitive section and key, first key wins
        { "Lookups", "Name", "  quoted  " },       // matching quotes removed, inner blanks kept
        { "Lookups", "Single", "x" },
        { "Lookups", "caf\xC9", "cr\xE8me" },      // CP1252 letters folded for the key, bytes kept
        { "Lookups", "Hidden", "DEF" },            // a comment is no key
        { "Lookups", "Empty", "" },                // present and empty: no default
        { "Lookups", "Later", "DEF" },             // a second section of the same name is not read
        { "Devices", "K490-001", "Router" },
        { "Missing", "Count", "DEF" },             // missing section
        { "Devices", "Missing", "DEF" },           // missing key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(Profile, MissingFileGivesTheDefault)
{
    char buf[16];
    // The result is the number of characters copied, without the NUL: 4 for "dflt".
    EXPECT_EQ(GetPrivateProfileString("Lookups", "Count", "dflt", buf, sizeof buf, cfg.File("none.ini").c_str()), 4u);
    EXPECT_STREQ(buf, "dflt");
    // A null default counts as an empty string.
    EXPECT_EQ(GetPrivateProfileString("Lookups", "Count", nullptr, buf, sizeof buf, cfg.File("none.ini").c_str()), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetPrivateProfileInt("Lookups", "Count", 7, cfg.File("none.ini").c_str()), 7u);
}

TEST_F(Profile, ListsKeysAndSections)
{
    char buf[256];
    DWORD n = GetPrivateProfileString("lookups", nullptr, "", buf, sizeof buf, File().c_str());
    // Built with the length, because the names are separated by NULs that would otherwise end the
    // string.
    std::string keys(buf, n);
    // The length must be given for the same reason: 6 + 5 + 7 + 5 + 6 + 6 = 35 bytes, with one NUL
    // per name. The repeated "count" is listed although a lookup does not reach it.
    EXPECT_EQ(keys, std::string("Count\0Name\0Single\0Caf\xE9\0Empty\0count\0", 35));
    // The second NUL, which ends the list, is not part of the returned length.
    EXPECT_EQ(buf[n], '\0');
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, File().c_str());
    // Here the second section of the same name does appear: three names of 7 letters with their
    // NULs make 24.
    EXPECT_EQ(std::string(buf, n), std::string("Lookups\0Devices\0lookups\0", 24));
    // A missing section lists nothing: two NULs.
    n = GetPrivateProfileString("Missing", nullptr, "x", buf, sizeof buf, File().c_str());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '\0');
}

TEST_F(Profile, CutsToTheBuffer)
{
    char buf[5];
    // Five bytes hold four characters and the NUL, so the value is cut after "  qu".
    EXPECT_EQ(GetPrivateProfileString("Lookups", "Name", "", buf, sizeof buf, File().c_str()), 4u);
    EXPECT_STREQ(buf, "  qu");
    char list[8];
    // A list ends with two NULs, so a cut one returns the size less two: 8 - 2 = 6. "Count" and
    // its NUL fill those six bytes, and nothing of "Name" fits.
    EXPECT_EQ(GetPrivateProfileString("Lookups", nullptr, "", list, sizeof list, File().c_str()), 6u);
    EXPECT_EQ(std::string(list, 8), std::string("Count\0\0\0", 8));
}

TEST_F(Profile, ReadsIntegers)
{
    cfg.Write("int.ini", "[N]\r\na=42\r\nb= -7\r\nc=12abc\r\nd=abc\r\ne=\r\n");
    struct {
        const char* key;
        // The result is unsigned, so -7 is expected as its wrapped value. Digits are read up to
        // the first other character, and text or an empty value gives 0. The default 99 is for the
        // missing key "f" alone.
        UINT expected;
    } cases[] = { { "a", 42 }, { "b", static_cast<UINT>(-7) }, { "c", 12 }, { "d", 0 }, { "e", 0 }, { "f", 99 } };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, 99, cfg.File("int.ini").c_str()), c.expected) << c.key;
    }
}

struct WriteCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
};

TEST_F(Profile, WritesOnlyTheLinesConcerned)
{
    // Section A ends its lines with CR LF and section B with LF alone, so an edit that normalized
    // line ends would show.
    const std::string base = "[A]\r\nx=1\r\n\r\n[B]\nk=\xE9t\xE9\n";
    const WriteCase cases[] = {
        { "replace keeps CR LF and CP1252 bytes elsewhere", "a", "X", "2", "[A]\r\nX=2\r\n\r\n[B]\nk=\xE9t\xE9\n" },
        { "new key after the last key of the section", "A", "y", "3", "[A]\r\nx=1\r\ny=3\r\n\r\n[B]\nk=\xE9t\xE9\n" },
        { "new section at the end", "C", "z", "\xFC", "[A]\r\nx=1\r\n\r\n[B]\nk=\xE9t\xE9\n\r\n[C]\r\nz=\xFC\r\n" },
        { "NULL value deletes the key", "B", "K", nullptr, "[A]\r\nx=1\r\n\r\n[B]\n" },
        { "NULL key deletes the section", "a", nullptr, nullptr, "[B]\nk=\xE9t\xE9\n" },
        { "deleting a missing key changes nothing", "A", "none", nullptr, base },
        { "deleting a missing section changes nothing", "none", nullptr, nullptr, base },
    };
    for (const auto& c : cases) {
        // Starts each case from the same bytes, so the cases do not build on one another.
        cfg.Write("w.ini", base);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, cfg.File("w.ini").c_str())) << c.name;
        EXPECT_EQ(cfg.Read("w.ini"), c.expected) << c.name;
    }
}

TEST_F(Profile, WriteCreatesTheFileAndLeavesNoTemporaryFile)
{
    EXPECT_TRUE(WritePrivateProfileString("Logger", "Autosave", "1", cfg.File("new.ini").c_str()));
    EXPECT_EQ(cfg.Read("new.ini"), "[Logger]\r\nAutosave=1\r\n");
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(cfg.Path())) {
        (void)e;
        ++files;
    }
    // The fixture wrote test.ini before the test, hence two files; a leftover temporary file would
    // make three.
    EXPECT_EQ(files, 2); // test.ini and new.ini
}

TEST_F(Profile, WriteIntoAMissingFolderFails)
{
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", cfg.File("no/such/folder/x.ini").c_str()));
    // The failed write must not have created part of the path either.
    EXPECT_FALSE(std::filesystem::exists(cfg.File("no")));
}

TEST_F(Profile, FailedWriteKeepsTheOldFile)
{
    // A name of 252 characters is allowed, its temporary file's name beside it is not: the
    // write fails for every user, root too.
    std::string name = std::string(248, 'p') + ".ini";
    // File names are commonly limited to 255 bytes. With 248 + 4 = 252 already used, a temporary
    // name longer by four or more no longer fits.
    cfg.Write(name, "[A]\r\nx=1\r\n");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", (cfg.Path() + "/" + name).c_str()));
    EXPECT_EQ(cfg.Read(name), "[A]\r\nx=1\r\n");
}

TEST_F(Profile, WritesThatWouldAddLinesAreRefused)
{
    // A line break in section, key or value would start a new line: the first value would add a
    // section B with a key y. A "]" would end the section header early, and a key starting with
    // "[" would read back as a header.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "1\r\n[B]\r\ny=2"}, {"A", "x", "1\nz=3"},     {"A", "x", "1\r"},
        {"A]\r\n[B", "x", "1"},         {"A]", "x", "1"},          {"A\nB", "x", "1"},
        {"A", "x\r\n[B]", "1"},          {"A", "[B]", "1"},          {"A", "x\ny", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, File().c_str())) << c.section << c.key;
    }
    // Compared once after the loop, so it covers the refused writes together.
    EXPECT_EQ(cfg.Read("test.ini"), kIni);
    // What stays allowed: brackets inside a value, and "[" in a section name.
    EXPECT_TRUE(WritePrivateProfileString("A[1", "x", "[v] = w", File().c_str()));
    EXPECT_EQ(Get("A[1", "x"), "[v] = w");
}

TEST_F(Profile, WinIniLivesInTheConfigurationFolder)
{
    cfg.Write("WIN.INI", "[intl]\r\nsShortDate=dd.MM.yyyy\r\niTime=1\r\n");
    char buf[32];
    GetProfileString("Intl", "sshortdate", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "dd.MM.yyyy");
    EXPECT_EQ(GetProfileInt("intl", "iTime", 0), 1u);
    EXPECT_TRUE(WriteProfileString("intl", "sTime", ":"));
    // The call finds the section without regard to case, and the new key goes after its last one.
    EXPECT_EQ(cfg.Read("WIN.INI"), "[intl]\r\nsShortDate=dd.MM.yyyy\r\niTime=1\r\nsTime=:\r\n");
}

TEST_F(Profile, DrivePathsResolveWithoutRegardToCase)
{
    cfg.Save("KTW_DRIVE_C", cfg.Path() + "/c");
    cfg.Write("c/vornk490/vornk490.ini", "[Lookups]\r\nA=b\r\n");
    char buf[8];
    // The file on disk is in lower case, so both the folder and the name must be matched without
    // regard to case.
    GetPrivateProfileString("Lookups", "A", "", buf, sizeof buf, "C:\\VORNK490\\VornK490.INI");
    EXPECT_STREQ(buf, "b");
    // A bare name means the Windows folder.
    cfg.Write("bare.ini", "[S]\r\nk=v\r\n");
    GetPrivateProfileString("S", "k", "", buf, sizeof buf, "BARE.INI");
    EXPECT_STREQ(buf, "v");
}

} // namespace
