// The distribution folders that the setup_disks target lays out install completely.
#include "setup_fixture.h"

namespace setuptest {
namespace {

// The layout script runs in a child cmake, and SetupMain then installs from the folders it made,
// so a file missing from a disk shows up as a failed installation. Two packed files are looked for
// by name first, one of them under the package's real name.
TEST_F(SetupTest, TheLaidOutDisksInstallEveryFileOfTheTable)
{
    int status = 0;
    std::string out = ktwtest::RunCommand("cmake -DOUT='" + tmp.File("d") + "' -DMANIFEST='" KTW_BINARY_DIR
                                          "/dist/manifest.txt' -P '" KTW_SOURCE_DIR "/setup/dist/layout.cmake' 2>&1",
                                          &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_TRUE(fs::exists(tmp.File("d/disk1/readme.wr_")));
    EXPECT_TRUE(fs::exists(tmp.File("d/disk1/k490.pk_")));

    // Answers are queued before SetupMain is called, since the call returns only after its dialogs
    // have closed.
    driver.Then([this] { driver.Click(IDOK); });
    driver.Then([this] {
        driver.SetText(IDC_DESTDIR, "d:\\k490");
        driver.Click(IDOK);
    });
    driver.ExpectBox("The specified directory does not exist", IDYES);
    driver.Then([this] {
        driver.SetText(IDC_SOURCEDIR, "d:\\disk2");
        driver.Click(IDOK);
    });
    driver.ExpectBox("has been successfully installed", IDOK);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
    for (const SetupFileEntry& e : SetupFileTable) {
        // The table names the package by a wildcard, which is no file name on disk: "*.pkg" is
        // looked for as d/k490/k490.pkg.
        std::string name = std::string(e.name) == "*.pkg" ? "k490.pkg" : e.name;
        EXPECT_TRUE(fs::is_regular_file(tmp.File(e.kind == DEST_SYSTEM ? "system/" + name : "d/k490/" + name))) << name;
    }
    EXPECT_NE(tmp.Read("d/k490/readme.wri").find("release notes"), std::string::npos);
}

} // namespace
} // namespace setuptest
