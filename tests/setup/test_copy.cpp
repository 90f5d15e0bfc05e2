// The copy dialog: compressed files, the package pattern, the disk prompt, the progress
// bar's sequence and the copy errors.
#include "setup_fixture.h"

#include "platform/setupsys/dosrt.h"
#include "platform/ui/core/draw.h"

namespace setuptest {
namespace {

// Starts with all files of the table on their disks and an existing destination folder. Tests
// queue their answers on the driver first and then call Run, which blocks until the dialog ends.
class CopyTest : public SetupTest {
protected:
    CopyTest()
    {
        MakeDisks();
        fs::create_directories(tmp.File("c/k490"));
        Prepare();
        // Has to follow Prepare, which replaces the whole of g_setup; tests that call Prepare
        // again must set the folder again.
        g_setup.installDir = "c:\\k490";
    }
    // Disk 2 is offered when asked for.
    void AnswerDisk2()
    {
        // The step is only queued here and runs once the prompt is open. The prompt has the wanted
        // file as its title and proposes the folder used so far; the answer is typed in mixed case
        // on purpose of the lookup, as the folder is disk2.
        driver.Then([this] {
            EXPECT_EQ(WindowText(driver.Active()), "spread20.vbx");
            EXPECT_EQ(WindowText(driver.Control(IDC_SOURCEDIR)), "d:\\disk1");
            EXPECT_EQ(WindowText(driver.Control(IDC_SOURCETEXT)), "Please insert Diskette #2.");
            driver.SetText(IDC_SOURCEDIR, "D:\\Disk2");
            driver.Click(IDOK);
        });
    }
    // The dialog ends with 1 when copying ran to its end, even if a source was skipped, and with 2
    // when Setup was cancelled or given up.
    INT_PTR Run() { return DialogBox(g_setup.instance, "VornCopyFilesDlg", nullptr, COPYFILESPROC); }
};

TEST_F(CopyTest, CompressedFilesExpandAsMsexpandExpandsThem)
{
    fs::remove(tmp.File("d/disk1/x.pkg"));
    tmp.Write("d/disk1/x.pkg", Contents("x.pkg"));
    // Only the packed form is left on the disk, so the copy has to find readme.wr_ when the table
    // says readme.wri.
    std::string readme = CompressOnDisk("readme.wri");
    std::string package = CompressOnDisk("x.pkg");
    EXPECT_EQ(readme, tmp.File("d/disk1/readme.wr_"));
    EXPECT_EQ(package, tmp.File("d/disk1/x.pk_"));
    AnswerDisk2();
    EXPECT_EQ(Run(), 1);
    // The result is compared with the outside tool's output and with the original text, so an
    // error shared with the tool would still show.
    EXPECT_TRUE(Install("readme.wri") == ktwtest::RunCommand("msexpand < '" + readme + "'"));
    EXPECT_TRUE(Install("readme.wri") == Contents("readme.wri"));
    EXPECT_TRUE(Install("x.pkg") == Contents("x.pkg"));
    EXPECT_FALSE(fs::exists(tmp.File("c/k490/x.pk_")));
    EXPECT_FALSE(g_setup.incomplete);
}

TEST_F(CopyTest, OnlyTheFirstPackageIsCopiedUnderItsOwnName)
{
    fs::remove(tmp.File("d/disk1/x.pkg"));
    tmp.Write("d/disk1/B2.PKG", "second");
    // Both names fit the package pattern. This one is not compressed despite its underscore, so
    // its bytes are copied unchanged, but the name still gets its last letter back: a1.pk_ becomes
    // a1.pkg.
    tmp.Write("d/disk1/a1.pk_", "first, stored as it is");
    AnswerDisk2();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Install("a1.pkg"), "first, stored as it is");
    EXPECT_FALSE(fs::exists(tmp.File("c/k490/b2.pkg")));
    EXPECT_FALSE(fs::exists(tmp.File("c/k490/B2.PKG")));
}

TEST_F(CopyTest, ProgressRunsFrom8To100)
{
    std::vector<std::string> shown;
    std::vector<ktw::DrawCall> last;
    ktw::SetPaintListener([&](HWND h, const std::vector<ktw::DrawCall>& calls) {
        char cls[32] = {};
        GetClassName(h, cls, sizeof cls);
        // Other windows paint too; the class name and the three draw calls pick out complete
        // paints of the bar.
        if (std::string(cls) == kProgressClass && calls.size() == 3) {
            shown.push_back(calls[1].text);
            last = calls;
        }
    });
    AnswerDisk2();
    EXPECT_EQ(Run(), 1);
    std::vector<std::string> expected;
    // Twelve files give twelve steps in whole-number division: 1 * 100 / 12 is 8, 7 * 100 / 12 is
    // 58 and 12 * 100 / 12 is 100.
    for (int done = 1; done <= 12; ++done) {
        expected.push_back(" " + std::to_string(done * 100 / 12) + "% ");
    }
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].kind, ktw::DrawKind::Rectangle);
    EXPECT_TRUE(last[0].brush.hollow);
    // The filled part is white on blue and the rest blue on white. The two parts must meet at the
    // same x, or the bar would show a gap or an overlap.
    EXPECT_EQ(last[1].bkColor, RGB(0, 0, 255));
    EXPECT_EQ(last[1].textColor, RGB(255, 255, 255));
    EXPECT_EQ(last[2].bkColor, RGB(255, 255, 255));
    EXPECT_EQ(last[2].textColor, RGB(0, 0, 255));
    EXPECT_EQ(last[1].rect.right, last[2].rect.left);
}

TEST_F(CopyTest, BadSourcesAreReportedTheOldFileKeptAndCopyingGoesOn)
{
    // CompressOnDisk gives a full path while Read takes one relative to the temporary folder,
    // hence the conversion.
    std::string packed = tmp.Read(fs::relative(CompressOnDisk("readme.wri"), tmp.Path()).string());
    // Both cases are made from a good packed file: one has the byte at offset 8, the method,
    // changed to B, the other lacks its last 20 bytes.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "method B", packed.substr(0, 8) + "B" + packed.substr(9) },
        { "truncated data", packed.substr(0, packed.size() - 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmp.Write("d/disk1/readme.wr_", c.bytes);
        tmp.Write("c/k490/readme.wri", "old notes");
        // A fresh state per case, so that the incomplete flag checked below comes from this run
        // and not from the one before.
        Prepare();
        g_setup.installDir = "c:\\k490";
        // Queued ahead of the disk prompt because readme.wri is on disk 1. After OK the copying
        // continues, so the dialog still ends with 1 and only the incomplete flag records the
        // skipped file.
        driver.ExpectBox("Unable to read source file.  Deal with it later.", IDOK, "readme.wri");
        AnswerDisk2();
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(Install("readme.wri"), "old notes");
        EXPECT_TRUE(Install("k490al.hlp") == Contents("k490al.hlp"));
        EXPECT_TRUE(g_setup.incomplete);
    }
}

TEST_F(CopyTest, AnUnwritableDestinationAsksWhetherToGoOn)
{
    // Set before Prepare, which forms Setup's paths; the folder is never created, so files bound
    // for it cannot be written.
    tmp.Save("KTW_SYSTEM_DIR", tmp.File("no-such-folder"));
    Prepare();
    g_setup.installDir = "c:\\k490";
    std::vector<std::string> shown; // skipped files count too
    ktw::SetPaintListener([&](HWND, const std::vector<ktw::DrawCall>& calls) {
        if (calls.size() == 3 && calls[1].kind == ktw::DrawKind::Text) {
            shown.push_back(calls[1].text);
        }
    });
    const char* question = "Setup cannot create the destination file; you may not have access rights to this "
                           "directory.\n\nDo you want to continue Setup?";
    // The four libraries on disk 1 each raise the question, and Yes skips the file. The names
    // serve only to show which files are meant.
    for (const char* dll : { "nwipxspx.dll", "nwnetapi.dll", "nwpserv.dll", "cpalette.dll" }) {
        (void)dll;
        driver.ExpectBox(question, IDYES);
    }
    AnswerDisk2();
    // The fifth refusal comes after the change to disk 2; No ends the dialog with 2 and marks
    // Setup as failed.
    driver.ExpectBox(question, IDNO);
    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(g_setup.failed);
    EXPECT_NE(Transcript().find("no-such-folder"), std::string::npos) << Transcript();
    EXPECT_TRUE(Install("k490al.hlp") == Contents("k490al.hlp"));
    // The five files that could not be written still moved the bar, so all twelve steps were
    // painted, up to 100%.
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown.front(), " 8% ");
    EXPECT_EQ(shown.back(), " 100% ");
}

TEST_F(CopyTest, AReadOnlyDestinationIsOverwritten)
{
    tmp.Write("c/k490/modems.ini", "old modems");
    // The old file is marked read-only by its DOS path; the copy must replace its contents all the
    // same, without any box.
    _dos_setfileattr("c:\\k490\\modems.ini", _A_RDONLY);
    AnswerDisk2();
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Install("modems.ini") == Contents("modems.ini"));
}

TEST_F(CopyTest, CancelTwiceDuringACopyAsksOnceAndCancelInTheDiskPromptAborts)
{
    // Two clicks arrive while the first file is copied (at its progress paint).
    bool clicked = false;
    // The flag lets the clicks be posted once, at the first paint of the bar. They are posted and
    // not sent, so they wait in the queue until the dialog looks at its messages.
    ktw::SetPaintListener([&](HWND h, const std::vector<ktw::DrawCall>& calls) {
        if (!clicked && calls.size() == 3) {
            clicked = true;
            for (int i = 0; i < 2; ++i) {
                PostMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        }
    });
    // One box answers both clicks, and No lets the copying go on to the disk prompt. Cancel there
    // asks a second time, and Yes ends Setup, so the transcript holds two boxes.
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDNO);
    driver.Then([this] { driver.Click(IDCANCEL); });
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES);
    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(g_setup.failed);
    EXPECT_EQ(driver.Transcript().size(), 2u) << Transcript();
    EXPECT_TRUE(Install("k490al.hlp") == Contents("k490al.hlp"));
    EXPECT_FALSE(fs::exists(tmp.File("system/spread20.vbx")));
}

TEST_F(CopyTest, ACancelClickedDuringTheLastFileIsNoFailure)
{
    ktw::SetPaintListener([&](HWND h, const std::vector<ktw::DrawCall>& calls) {
        // At 100% the last file is already counted, so the click comes too late to matter: no
        // question is asked and the result stays 1.
        if (calls.size() == 3 && calls[1].text == " 100% ") {
            PostMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    });
    AnswerDisk2();
    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(g_setup.failed);
    EXPECT_TRUE(driver.Transcript().empty()) << Transcript();
}

TEST_F(CopyTest, ASourcePathThatCannotBeFormedActsAsCancel)
{
    // From a deep current folder a typed relative path is longer than a full path may be.
    std::string deep = "d";
    // Five folders of 50 letters make a current folder of 2 + 5 * 51 = 257 characters as seen on
    // drive D:. The separator and the 20 typed letters bring the full path to 278.
    for (int i = 0; i < 5; ++i) {
        deep += "/" + std::string(50, 'a' + i);
    }
    fs::create_directories(tmp.File(deep));
    fs::current_path(tmp.File(deep));
    // With the file gone from disk 1 the source prompt opens, which is where the path is typed.
    fs::remove(tmp.File("d/disk1/readme.wri"));
    driver.Then([this] {
        driver.SetText(IDC_SOURCEDIR, std::string(20, 'x'));
        driver.Click(IDOK);
    });
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES);
    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(g_setup.failed);
    // The path that could not be formed must leave the former source folder in place.
    EXPECT_EQ(g_setup.sourceDir, "d:\\disk1");
}

} // namespace
} // namespace setuptest
