/*
 * Tests how DOS paths and drives map to host folders, in which order a bare file name is searched,
 * and the old file calls that open, read and write through this mapping. The fixture gives each
 * test a temporary configuration folder whose subfolder "c" serves as drive C:. Drive folders,
 * program folder and current directory are state of the whole process, so they are put back after
 * use.
 */
#include "platform/win/dospath.h"

#include "platform/win/system.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class DosPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        cfg.Save("KTW_DRIVE_C", cfg.Path() + "/c");
        // Forgets drive folders of earlier tests, so that C: comes from the variable just set.
        ktw::ClearDriveFolders();
    }
    void TearDown() override
    {
        ktw::ClearDriveFolders();
        ktw::SetProgramFolder("");
    }
    ktwtest::TempConfig cfg;
};

TEST_F(DosPath, MapsDrivesAndNamesWithoutRegardToCase)
{
    cfg.Write("c/VornK490/Modems.ini", "x");
    struct {
        const char* dos;
        std::string host;
    } cases[] = {
        { "C:\\VORNK490\\MODEMS.INI", cfg.Path() + "/c/VornK490/Modems.ini" },
        { "c:\\vornk490\\modems.ini", cfg.Path() + "/c/VornK490/Modems.ini" },
        { "C:/VornK490/new.txt", cfg.Path() + "/c/VornK490/new.txt" }, // a new name keeps its spelling
        { "C:\\", cfg.Path() + "/c" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ktw::HostPath(c.dos), c.host) << c.dos;
    }
    // The way back gives the names as they are spelled on disk.
    EXPECT_EQ(ktw::DosPathFromHost(cfg.Path() + "/c/VornK490/Modems.ini"), "C:\\VornK490\\Modems.ini");
    // A path on no drive maps back to itself.
    std::string other = cfg.Path() + "/elsewhere/x.ini";
    EXPECT_EQ(ktw::HostPath(ktw::DosPathFromHost(other)), other);
}

TEST_F(DosPath, DrivesExistOnlyWhenMapped)
{
    // Drives are numbered from 0 for A:, so 2 is C:, 3 is D: and 25 would be Z:. The 26 below is
    // past the last letter.
    EXPECT_EQ(GetDriveType(2), static_cast<UINT>(DRIVE_FIXED)); // C: (created when asked for)
    EXPECT_EQ(GetDriveType(3), 0u);                             // D: has no folder
    ktw::SetDriveFolder('d', cfg.Path());
    EXPECT_EQ(GetDriveType(3), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveType(26), 0u);
}

TEST_F(DosPath, FileSearchOrder)
{
    // The current directory is changed below and restored at the end.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    cfg.Write("cwd/keep", "");
    cfg.Write("prog/VornK490.INI", "[p]");
    ktw::SetProgramFolder(cfg.Path() + "/prog");
    ASSERT_EQ(chdir((cfg.Path() + "/cwd").c_str()), 0);

    OFSTRUCT ofs;
    // Only in the program folder.
    EXPECT_EQ(OpenFile("VornK490.INI", &ofs, OF_EXIST), 1);
    // szPathName holds a DOS path; it is mapped back to the host to compare the exact file.
    EXPECT_EQ(ktw::HostPath(ofs.szPathName), cfg.Path() + "/prog/VornK490.INI");
    // The Windows folder comes before the program folder.
    cfg.Write("vornk490.ini", "[w]");
    EXPECT_EQ(OpenFile("VornK490.INI", &ofs, OF_EXIST), 1);
    EXPECT_EQ(ktw::HostPath(ofs.szPathName), cfg.Path() + "/vornk490.ini");
    // The current folder comes first.
    cfg.Write("cwd/VORNK490.INI", "[c]");
    EXPECT_EQ(OpenFile("VornK490.INI", &ofs, OF_EXIST), 1);
    EXPECT_EQ(ktw::HostPath(ofs.szPathName), cfg.Path() + "/cwd/VORNK490.INI");
    // The data path is the found path cut after its last backslash.
    std::string found = ofs.szPathName;
    EXPECT_NE(found.rfind('\\'), std::string::npos);

    EXPECT_EQ(OpenFile("nothere.ini", &ofs, OF_EXIST), HFILE_ERROR);
    // 2 is the DOS code for a file not found.
    EXPECT_EQ(ofs.nErrCode, 2u);
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(DosPath, FilesOpenReadAndWrite)
{
    // Writing a file creates the folder behind C:.
    cfg.Write("c/keep", "");
    HFILE f = _lcreat("C:\\out.txt", 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "abc\r\n", 5), 5u);
    EXPECT_EQ(_lclose(f), 0);
    f = _lopen("c:\\OUT.TXT", OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    // Origin 2 is the end, so the result is the file's length; origin 0 then rewinds for the read.
    EXPECT_EQ(_llseek(f, 0, 2), 5);
    EXPECT_EQ(_llseek(f, 0, 0), 0);
    // Zeroed and larger than the file, so the five bytes read are followed by a NUL for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(_lread(f, buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "abc\r\n");
    _lclose(f);
    OFSTRUCT ofs;
    EXPECT_EQ(OpenFile("C:\\OUT.TXT", &ofs, OF_DELETE), 1);
    EXPECT_EQ(OpenFile("C:\\OUT.TXT", &ofs, OF_EXIST), HFILE_ERROR);
}

} // namespace
