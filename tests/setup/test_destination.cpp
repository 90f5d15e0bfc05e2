// The destination dialog's path rules and the proposal it starts with.
#include "setup_fixture.h"

namespace setuptest {
namespace {

// Runs the destination dialog alone. Enter queues what the user does and must come before Run;
// boxes expected in between are queued in the order they appear.
class DestinationTest : public SetupTest {
protected:
    // Types the text, presses OK; a refused path is then left with Cancel (confirmed).
    void Enter(const std::string& typed, bool refused)
    {
        // The text is captured by value because the step runs later, inside Run. Before typing, it
        // checks that the field shows the current proposal.
        driver.Then([this, typed] {
            EXPECT_EQ(WindowText(driver.Control(IDC_DESTDIR)), g_setup.installDir);
            driver.SetText(IDC_DESTDIR, typed);
            driver.Click(IDOK);
        });
        if (refused) {
            // A refused path leaves the dialog open, and without this second step Run would have
            // nothing to end it.
            driver.Then([this] { driver.Click(IDCANCEL); });
        }
    }
    INT_PTR Run() { return DialogBox(g_setup.instance, "VornDestDirDlg", nullptr, DESTDIRPROC); }
};

TEST_F(DestinationTest, AcceptedPathsAreLowerCaseAnd83)
{
    fs::create_directories(tmp.File("c/VornK490"));
    // Name parts are cut to 8 letters and extensions to 3: "management" becomes "manageme" and
    // "fac.ility.x" becomes "fac.ili". An empty entry means the current folder d:\, and "sub\.."
    // cancels out although sub does not exist.
    struct Case {
        const char* typed;
        const char* accepted;
        const char* made; // folder under the temporary folder, or ""
    } cases[] = {
        { "c:\\management\\fac.ility.x", "c:\\manageme\\fac.ili", "c/manageme/fac.ili" },
        { "C:\\VornK490\\", "c:\\vornk490", "" },
        { "", "d:\\", "" },
        { "sub\\..\\new.folder", "d:\\new.fol", "d/new.fol" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Prepare();
        Enter(c.typed, false);
        // The question about creating a folder comes up only for one that does not exist; VornK490
        // is found although its case on the disk differs.
        if (*c.made) {
            driver.ExpectBox("The specified directory does not exist", IDYES, c.accepted);
        }
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(g_setup.installDir, c.accepted);
        if (*c.made) {
            EXPECT_TRUE(fs::is_directory(tmp.File(c.made)));
        }
    }
}

TEST_F(DestinationTest, AFileAnUnknownDriveOrADeclinedFolderKeepsTheDialog)
{
    tmp.Write("c/afile", "x");
    struct Case {
        const char* typed;
        const char* box;
        int answer;
    } cases[] = {
        { "c:\\afile", "A file by this name already exists; can't create directory.\n\nPlease specify a valid "
                       "directory name.",
          IDOK },
        { "q:\\k490", "Drive 'q:' does not exists.\n\nPlease specify a valid drive for Setup.", IDOK },
        { "c:\\missing", "The specified directory does not exist.", IDNO },
        { "c:\\afile\\below", "Unable to create specified directory.", IDOK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Prepare();
        Enter(c.typed, true);
        // This path raises two boxes: creating the folder is agreed to first, and then fails
        // because its parent is a file.
        if (std::string(c.typed) == "c:\\afile\\below") {
            driver.ExpectBox("The specified directory does not exist", IDYES);
        }
        driver.ExpectBox(c.box, c.answer);
        driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES);
        EXPECT_EQ(Run(), 2);
        EXPECT_TRUE(g_setup.failed);
        // A refused path never reaches the state, so the default proposal is still there after the
        // cancel.
        EXPECT_EQ(g_setup.installDir, "c:\\vornk490");
    }
    EXPECT_FALSE(fs::exists(tmp.File("c/missing")));
}

TEST_F(DestinationTest, AnOldVersionAsksWhetherToReplaceIt)
{
    tmp.Write("c/old/KTW3.EXE", "old");
    Prepare();
    Enter("c:\\old", false);
    driver.ExpectBox("Setup has found a version of the management software in the specified directory.\n\nDo you want "
                     "to replace it with this version?",
                     IDNO);
    // No returned to the dialog with the typed path still in its field, so OK alone asks the same
    // question again.
    driver.Then([this] { driver.Click(IDOK); });
    driver.ExpectBox("Setup has found a version", IDYES);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_setup.installDir, "c:\\old");
    ASSERT_EQ(driver.Transcript().size(), 2u);
    EXPECT_TRUE(driver.Transcript()[0].request.style & MB_TASKMODAL);
}

TEST_F(DestinationTest, TheProposalIsTheVariablesFolderOnlyWhenItExists)
{
    // The variable names a folder that does not exist, so the default is proposed. Once it names
    // an existing one, that folder is taken, in lower case.
    tmp.Save("VornK490", "c:\\nowhere");
    Prepare();
    EXPECT_EQ(g_setup.installDir, "c:\\vornk490");
    fs::create_directories(tmp.File("c/Here"));
    tmp.Save("VornK490", "C:\\Here");
    Prepare();
    EXPECT_EQ(g_setup.installDir, "c:\\here");
    // The source is the program's folder and the working folder the current one, both as the
    // fixture set them.
    EXPECT_EQ(g_setup.sourceDir, "d:\\disk1");
    EXPECT_EQ(g_setup.workingDir, "d:\\");
}

} // namespace
} // namespace setuptest
