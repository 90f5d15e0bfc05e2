// The installer from start to end through the test driver: every box with its title,
// text, icon and the beep before it.
#include "setup_fixture.h"

#include "platform/win/system.h"

namespace setuptest {
namespace {

// The text stops before the buttons, so a test can append the rest of the transcript line, such as
// " [Yes|No] Question -> Yes".
const char* kCreateDir = "MessageBox \"c:\\k490\" \"The specified directory does not exist.\n\nDo you want Setup to "
                         "create this directory?\"";

// Tests here queue their answers first and then call SetupMain, which runs through to its return
// value. Steps and expected boxes are queued in the order in which the installer shows its
// windows, so a box added out of turn would meet the wrong dialog.
class FlowTest : public SetupTest {
protected:
    // OK in the main window, c:\k490 as destination (made on Yes), d:\disk2 for disk 2.
    void ScriptInstall()
    {
        // The script ends with the disk 2 dialog. What follows depends on the test, so the caller
        // queues the closing boxes after this call and before SetupMain.
        driver.Then([this] { driver.Click(IDOK); });
        driver.Then([this] {
            driver.SetText(IDC_DESTDIR, "c:\\k490");
            driver.Click(IDOK);
        });
        driver.ExpectBox("The specified directory does not exist", IDYES, "c:\\k490");
        driver.Then([this] {
            // The prompt is read while the dialog is open, before OK closes it and takes the
            // control away.
            EXPECT_EQ(WindowText(driver.Control(IDC_SOURCETEXT)), "Please insert Diskette #2.");
            driver.SetText(IDC_SOURCEDIR, "d:\\disk2");
            driver.Click(IDOK);
        });
    }
    std::vector<UINT> Beeps() const { return ktw::MessageBeepLog(); }
};

TEST_F(FlowTest, ASuccessfulInstallEndsWithTheReleaseNotesBox)
{
    MakeDisks();
    ScriptInstall();
    driver.ExpectBox("has been successfully installed", IDOK, kSetupTitle);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
    std::string t = Transcript();
    EXPECT_NE(t.find(std::string(kCreateDir) + " [Yes|No] Question -> Yes"), std::string::npos) << t;
    EXPECT_NE(t.find("\"The Vorn K490 Management Facility has been successfully installed on your PC.\n\nFor "
                     "information on this release, please read the Management Facility release notes.\" [OK] "
                     "Exclamation -> OK"),
              std::string::npos)
        << t;
    // Plain beeps open the destination and disk dialogs; each box beeps as its icon.
    EXPECT_EQ(Beeps(), (std::vector<UINT> { 0, MB_ICONQUESTION, 0, MB_ICONEXCLAMATION }));
    // This test writes no autoexec.bat, and no exit from Windows is requested. The next test does
    // write one and expects EW_REBOOTSYSTEM here.
    EXPECT_EQ(ktw::LastExitWindowsRequest(), 0u);
    for (const SetupFileEntry& e : SetupFileTable) {
        std::string dir = e.kind == DEST_SYSTEM ? "system/" : "c/k490/";
        EXPECT_TRUE(tmp.Read(dir + DiskName(e)) == Contents(DiskName(e))) << e.name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(tmp.File("c/k490/k490mf.exe").c_str(), &st), 0);
    // Comparing contents does not show the file mode, so the execute bit of the installed program
    // is checked apart.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Eight commands are CreateGroup, ShowGroup and a ReplaceItem and AddItem pair for three
    // items: 2 + 3 * 2.
    EXPECT_EQ(ktw::ProgmanTranscript().size(), 8u);
}

// The two boxes about autoexec.bat take the place of the success box: the beeps end with
// MB_ICONASTERISK and MB_ICONQUESTION, and no MB_ICONEXCLAMATION is among them.
TEST_F(FlowTest, AChangedAutoexecIsReportedAndTheRebootAsked)
{
    MakeDisks();
    tmp.Write("c/autoexec.bat", "PATH=c:\\dos\r\n");
    ScriptInstall();
    driver.ExpectBox("Your autoexec.bat file has been modified.\n\nA copy of the original has been saved in the setup "
                     "directory (c:\\k490).",
                     IDOK, kSetupTitle);
    driver.ExpectBox("You must reboot your PC for these changes to take effect.\n\nDo you want to reboot your PC now?",
                     IDYES, kSetupTitle);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
    EXPECT_NE(Transcript().find("directory (c:\\k490).\" [OK] Information -> OK"), std::string::npos) << Transcript();
    EXPECT_NE(Transcript().find("reboot your PC now?\" [Yes|No] Question -> Yes"), std::string::npos);
    EXPECT_EQ(Beeps(), (std::vector<UINT> { 0, MB_ICONQUESTION, 0, MB_ICONASTERISK, MB_ICONQUESTION }));
    EXPECT_EQ(ktw::LastExitWindowsRequest(), static_cast<UINT>(EW_REBOOTSYSTEM));
    // The path line is rewritten in lower case with the directory appended, and the variable
    // follows it directly. The backup below keeps the capitals of the text before the edit.
    EXPECT_EQ(tmp.Read("c/autoexec.bat"), "path=c:\\dos;c:\\k490\r\nset VornK490=c:\\k490\r\n");
    EXPECT_EQ(Install("autoexec.000"), "PATH=c:\\dos\r\n");
}

TEST_F(FlowTest, CancelInTheDestinationDialogEndsNotInstalledProperly)
{
    MakeDisks();
    driver.Then([this] { driver.Click(IDOK); });
    driver.Then([this] { driver.Click(IDCANCEL); });
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES, kSetupTitle);
    driver.ExpectBox("The Vorn K490 Management Facility has not been installed properly.\n\nPlease run Setup again "
                     "before you attempt to run the program.",
                     IDOK, kSetupTitle);
    // Cancelling still returns 0. The value -1 is expected where Setup refuses to run at all: on
    // an old Windows version or when it is already running.
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
    EXPECT_NE(Transcript().find("run the program.\" [OK] Exclamation -> OK"), std::string::npos) << Transcript();
    EXPECT_FALSE(fs::exists(tmp.File("c/vornk490")));
}

TEST_F(FlowTest, CancelInTheMainWindowEndsWithoutAClosingBox)
{
    driver.Then([this] { driver.Click(IDCANCEL); });
    // No keeps the main window open, so a second Cancel is needed to end the run. Two boxes in the
    // transcript then prove that no closing box came after the second question.
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDNO);
    driver.Then([this] { driver.Click(IDCANCEL); });
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
    EXPECT_EQ(driver.Transcript().size(), 2u) << Transcript();
}

TEST_F(FlowTest, Windows30IsRefusedAnd31Runs)
{
    // The low byte is the major version and the high byte the minor one, as in GetVersion: 0x0003
    // is 3.0, and 0x0A03 further down is 3.10, the value of Windows 3.1.
    ktw::SetWindowsVersion(0x0003);
    driver.ExpectBox("The Vorn K490 Management Facility requires Windows version 3.1 or later.  Cannot run Setup.",
                     IDOK, kSetupTitle);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), -1);
    ASSERT_EQ(driver.Transcript().size(), 1u);
    EXPECT_TRUE(driver.Transcript()[0].request.style & MB_TASKMODAL);
    EXPECT_EQ(driver.Transcript()[0].request.icon, "Stop");

    ktw::SetWindowsVersion(0x0A03);
    driver.Then([this] { driver.Click(IDCANCEL); });
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
}

TEST_F(FlowTest, ASecondStartBringsTheFirstToTheTopAndLeavesItHidden)
{
    MakeDisks();
    driver.Then([this] { driver.Click(IDOK); });
    // This step runs inside the first SetupMain, while its destination dialog is open and its main
    // window hidden. The second call is therefore nested in the first and must return -1 without
    // showing that window.
    driver.Then([this] {
        HWND main = FindWindow(kSetupClass, nullptr);
        ASSERT_NE(main, nullptr);
        EXPECT_FALSE(IsWindowVisible(main));
        // Both runs share g_setup because they are in one process. The copy is put back after the
        // nested call, so that the outer run goes on with its own state whatever the inner one
        // stored.
        SetupState first = g_setup;
        EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), -1);
        EXPECT_FALSE(IsWindowVisible(main));
        g_setup = first;
        driver.Click(IDCANCEL);
    });
    driver.ExpectBox("Are you sure you want to cancel Setup?", IDYES);
    driver.ExpectBox("has not been installed properly", IDOK);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
}

// Returning -1 for WM_CREATE makes Windows destroy the new window, and CreateWindow then returns
// null. Other messages get the default handling.
LRESULT RefuseCreation(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_CREATE ? -1 : DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(FlowTest, ACopyDialogThatCannotBeCreatedEndsNotInstalledProperly)
{
    // A "progress" class of another program that refuses its windows: the copy dialog's
    // bar, and so the dialog, cannot be made.
    WNDCLASS wc {};
    wc.lpfnWndProc = RefuseCreation;
    wc.lpszClassName = kProgressClass;
    ASSERT_TRUE(RegisterClass(&wc));
    MakeDisks();
    driver.Then([this] { driver.Click(IDOK); });
    driver.Then([this] {
        driver.SetText(IDC_DESTDIR, "c:\\k490");
        driver.Click(IDOK);
    });
    driver.ExpectBox("The specified directory does not exist", IDYES);
    driver.ExpectBox("has not been installed properly", IDOK);
    EXPECT_EQ(SetupMain(ktw::ProgramInstance(), SW_SHOWNORMAL), 0);
    // The user agreed to create the directory, so only the missing file tells that no copying took
    // place.
    EXPECT_FALSE(fs::exists(tmp.File("c/k490/readme.wri")));
}

} // namespace
} // namespace setuptest
