// The DOS run-time pieces over the drive mapping: full paths, path parts, the sorted file
// search, attributes and text-mode files.
#include "platform/setupsys/dosrt.h"

#include "tests/platform/win/tempdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using ktwtest::TempConfig;

// Runs DOS-style path, search, attribute and text-file calls against real files in a temporary
// folder mapped as drive D:. The fixture builds the folder tree, maps the drive and then makes
// d/work the current directory, so a relative DOS path starts at D:\work. Tests mostly create
// files by host path through tmp and reach them by DOS names, often in another letter case. The
// drive map and the current directory belong to the whole process, so the destructor puts both
// back for the next test.
class DosRtTest : public ::testing::Test {
protected:
    DosRtTest()
    {
        std::filesystem::create_directories(tmp.File("d/work/sub"));
        ktw::SetDriveFolder('D', tmp.File("d"));
        old = std::filesystem::current_path();
        std::filesystem::current_path(tmp.File("d/work"));
    }
    ~DosRtTest() override
    {
        // This runs before tmp is destroyed, so the process has already left the temporary folder
        // by then.
        std::filesystem::current_path(old);
        ktw::ClearDriveFolders();
    }
    TempConfig tmp;
    std::filesystem::path old;
};

// Turns a null result into the text "(null)", so failures compare like any other string. The size
// is the limit told to _fullpath and must not exceed the 300 bytes of buf.
std::string Full(const char* path, std::size_t size = 128)
{
    char buf[300];
    return _fullpath(buf, path, size) ? std::string(buf) : std::string("(null)");
}

TEST_F(DosRtTest, FullPathsStartAtTheDriveRootOrTheCurrentFolder)
{
    // From D:\work, "..\x\.\y" climbs to the root, adds x, drops the dot and adds y. A ".." at the
    // root stays there, so "c:\a\..\..\b" gives "c:\b". The drive letter keeps the case it was
    // given.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        { "", "D:\\work" },
        { "sub", "D:\\work\\sub" },
        { "..\\x\\.\\y", "D:\\x\\y" },
        { "C:\\VornK490\\", "C:\\VornK490" },
        { "c:\\a\\..\\..\\b", "c:\\b" },
        { "c:", "c:\\" },
        { "c:rel", "c:\\rel" },
        { "\\top", "D:\\top" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Full(c.in), c.out) << c.in;
    }
    // The path needs 21 characters and a terminator, which do not fit in 10.
    EXPECT_EQ(Full("c:\\a-long-folder-name", 10), "(null)");
    char cwd[128];
    ASSERT_NE(_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "D:\\work");
}

TEST_F(DosRtTest, SplitPathGivesDriveFolderNameAndExtension)
{
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath("c:\\manageme\\fac.ili", drive, dir, name, ext);
    EXPECT_STREQ(drive, "c:");
    EXPECT_STREQ(dir, "\\manageme\\");
    EXPECT_STREQ(name, "fac");
    EXPECT_STREQ(ext, ".ili");
    _splitpath("readme", drive, dir, name, ext);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "readme");
    EXPECT_STREQ(ext, "");
}

TEST_F(DosRtTest, TheSearchFindsMatchesInNameOrderIgnoringCase)
{
    for (const char* n : { "d/b.PKG", "d/a.pk_", "d/C.pkg", "d/x.pk", "d/.hidden.pkg" }) {
        tmp.Write(n, "x");
    }
    std::filesystem::create_directory(tmp.File("d/dir.pkg"));
    find_t f;
    std::vector<std::string> names;
    for (unsigned r = _dos_findfirst("d:\\*.pk?", _A_NORMAL | _A_RDONLY, &f); r == 0; r = _dos_findnext(&f)) {
        names.push_back(f.name);
    }
    // Byte order would put "C.pkg" first. Left out are x.pk, because "?" needs a character here,
    // the name with a leading dot, and the folder dir.pkg, because the mask lacks _A_SUBDIR.
    EXPECT_EQ(names, (std::vector<std::string> { "a.pk_", "b.PKG", "C.pkg" }));
    EXPECT_EQ(_dos_findfirst("d:\\DIR.PKG", _A_SUBDIR, &f), 0u);
    EXPECT_EQ(f.attrib & _A_SUBDIR, _A_SUBDIR);
    EXPECT_NE(_dos_findfirst("d:\\dir.pkg", _A_NORMAL, &f), 0u);
    EXPECT_NE(_dos_findfirst("d:\\nothing\\*.*", _A_NORMAL, &f), 0u);
}

TEST_F(DosRtTest, ReadOnlyIsAFileWithoutItsWriteBit)
{
    tmp.Write("d/ro.txt", "x");
    // Starts at a value neither check expects, so a call that leaves it unwritten is noticed.
    unsigned a = 99;
    ASSERT_EQ(_dos_setfileattr("d:\\RO.TXT", _A_RDONLY), 0u);
    ASSERT_EQ(_dos_getfileattr("d:\\ro.txt", &a), 0u);
    EXPECT_EQ(a, static_cast<unsigned>(_A_RDONLY));
    ASSERT_EQ(_dos_setfileattr("d:\\ro.txt", _A_NORMAL), 0u);
    ASSERT_EQ(_dos_getfileattr("d:\\ro.txt", &a), 0u);
    EXPECT_EQ(a, static_cast<unsigned>(_A_NORMAL));
    EXPECT_NE(_dos_getfileattr("d:\\missing.txt", &a), 0u);
    EXPECT_EQ(_mkdir("d:\\new"), 0);
    EXPECT_EQ(_mkdir("d:\\new"), -1);
    EXPECT_EQ(_mkdir("d:\\no\\such"), -1);
}

TEST_F(DosRtTest, TextFilesEndAtCtrlZAndWriteCrLf)
{
    // The 600-character line must come back whole, and a bare "\n" ends a line as "\r\n" does. The
    // literal is split after \x1A because the escape would otherwise take in the "af" of "after"
    // as hex digits.
    std::string longLine(600, 'p');
    tmp.Write("d/in.txt", "one\r\ntwo\n" + longLine + "\r\nlast\x1A" + "after");
    ktw::DosTextFile in;
    ASSERT_TRUE(in.OpenRead("d:\\IN.TXT"));
    std::vector<std::string> lines;
    for (std::string line; in.ReadLine(line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string> { "one", "two", longLine, "last" }));
    in.Close();

    ktw::DosTextFile out;
    ASSERT_TRUE(out.OpenWrite("d:\\in.txt"));
    out.Write("a\nb\n");
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(tmp.Read("d/in.txt"), "a\r\nb\r\n");

    _dos_setfileattr("d:\\in.txt", _A_RDONLY);
    EXPECT_FALSE(out.OpenWrite("d:\\in.txt"));
    EXPECT_FALSE(out.OpenWrite("d:\\missing\\x.txt"));
    EXPECT_FALSE(in.OpenRead("d:\\missing.txt"));
}

TEST_F(DosRtTest, TheModulePathIsTheProgramFolder)
{
    ktw::SetProgramFolder(tmp.File("d/work"));
    char buf[128];
    GetModuleFileName(nullptr, buf, sizeof buf);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // module's file name open.
    EXPECT_EQ(std::string(buf).rfind("D:\\work\\", 0), 0u) << buf;
    ktw::SetProgramFolder("");
}

} // namespace
