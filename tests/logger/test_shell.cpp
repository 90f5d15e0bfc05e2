// The logger's main window through the test driver: menus, accelerators, the commands on the
// lines, the start-up boxes and a second copy.
#include "logger_fixture.h"

using namespace loggertest;

namespace {

// The tests run the logger inside the test process and steer it through the fixture's driver with
// menu commands, keys and plain window messages. Results are read back from the windows in the
// global g_logger, the clipboard, the help requests and files under the temporary configuration.
// Shell has the logger running before each test body, while StartUp leaves the start to the body,
// so that an INI file or a forced IPX failure can be put in place first. A box or save dialog has
// to be announced with ExpectBox or ExpectSave before the command that opens it, because the
// dialog is answered while that command is still running.
class Shell : public LoggerTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    UINT MenuState(int id) const { return GetMenuState(GetMenu(g_logger.mainWindow), id, MF_BYCOMMAND); }
    std::vector<int> Selected() const
    {
        std::vector<int> out;
        for (int i = 0; i < Lines(); ++i) {
            // LB_GETSEL gives a positive value for a selected line, 0 for an unselected one and
            // LB_ERR, which is negative, for a bad index, so only the test for more than 0 counts
            // selections alone.
            if (SendMessage(g_logger.trapList, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
                out.push_back(i);
            }
        }
        return out;
    }
};

TEST_F(Shell, MainWindowHasItsTitleListsAndHeader)
{
    char title[64];
    GetWindowText(g_logger.mainWindow, title, sizeof title);
    EXPECT_STREQ(title, "K490 Activity Logger");
    EXPECT_EQ(ktwtest::ListRow(g_logger.headerList, 0), "  Date\t\tDevice Name\tMessage");
    // Both lists need the same tab stops, or the headings would not stand above their columns.
    EXPECT_EQ(ktw::ListTabStops(g_logger.trapList), (std::vector<int>{36, 76, 160, 192}));
    EXPECT_EQ(ktw::ListTabStops(g_logger.headerList), (std::vector<int>{36, 76, 160, 192}));
    RECT client, header_rc;
    GetClientRect(g_logger.mainWindow, &client);
    GetWindowRect(g_logger.headerList, &header_rc);
    // GetWindowRect answers in screen coordinates, so the corner is converted before it is
    // compared with the margin of 10. The width needs no conversion: with a client area 600 wide,
    // the header list must be 580 wide, which leaves 10 on each side.
    POINT p{header_rc.left, header_rc.top};
    ScreenToClient(g_logger.mainWindow, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    EXPECT_EQ(header_rc.right - header_rc.left, client.right - 20);
    // The focus goes to the trap list, also from the header list.
    SetFocus(g_logger.mainWindow);
    EXPECT_EQ(GetFocus(), g_logger.trapList);
    SetFocus(g_logger.headerList);
    EXPECT_EQ(GetFocus(), g_logger.trapList);
}

TEST_F(Shell, LoggingCommandsMoveTheCheckMark)
{
    // GetMenuState gives all bits set for an item that does not exist, which would pass a test for
    // MF_CHECKED. The checks that the mark is absent are the ones that catch a missing item.
    EXPECT_TRUE(MenuState(IDM_STARTLOGGING) & MF_CHECKED);
    EXPECT_FALSE(MenuState(IDM_STOPLOGGING) & MF_CHECKED);
    driver.Command(g_logger.mainWindow, IDM_STOPLOGGING);
    EXPECT_FALSE(g_logger.logging);
    EXPECT_FALSE(MenuState(IDM_STARTLOGGING) & MF_CHECKED);
    EXPECT_TRUE(MenuState(IDM_STOPLOGGING) & MF_CHECKED);
    driver.Command(g_logger.mainWindow, IDM_STARTLOGGING);
    EXPECT_TRUE(g_logger.logging);
    EXPECT_TRUE(MenuState(IDM_STARTLOGGING) & MF_CHECKED);
}

TEST_F(Shell, AcceleratorsSelectCopyCutAndSave)
{
    driver.Key('A', false, true); // nothing to select on an empty list
    EXPECT_TRUE(Selected().empty());
    AddLine("one");
    AddLine("two");
    AddLine("three");
    driver.Key('A', false, true);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    driver.Key('C', false, true);
    // The copied text holds more than the list shows: the line reads "three", but its copy goes on
    // with seven more fields separated by tabs, and each record ends with CR LF.
    EXPECT_EQ(ktw::ClipboardText(), "one\t1\t5\t0\t0\t0\tP\tu\r\ntwo\t1\t5\t0\t0\t0\tP\tu\r\nthree\t1\t5\t0\t0\t0\tP\tu\r\n");
    // Index -1 addresses all lines, so this clears the selection left by the earlier key. Only
    // "two" is then selected and cut, and "three" moves up from index 2 to 1.
    SendMessage(g_logger.trapList, LB_SETSEL, FALSE, -1);
    SendMessage(g_logger.trapList, LB_SETSEL, TRUE, 1);
    driver.Key('X', false, true);
    EXPECT_EQ(ktw::ClipboardText(), "two\t1\t5\t0\t0\t0\tP\tu\r\n");
    ASSERT_EQ(Lines(), 2);
    EXPECT_EQ(Line(1), "three");
    driver.ExpectSave("");
    driver.Key('S', false, true);
    // No expectation left over means that the key really opened the save dialog.
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    ASSERT_FALSE(driver.Transcript().empty());
    const ktw::ModalRequest& save = driver.Transcript().back().request;
    EXPECT_EQ(save.title, "Save As");
    EXPECT_EQ(save.text, "Text Files(*.TXT)|*.TXT");
    EXPECT_EQ(save.defaultExt, "TXT");
    EXPECT_TRUE(save.style & OFN_OVERWRITEPROMPT);
}

TEST_F(Shell, SaveAsWithoutASelectionReportsAndLeavesTheFileAlone)
{
    AddLine("one");
    const std::string file = config.File("old.txt");
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the command runs. Binary mode keeps the CR LF as written.
    std::ofstream(file, std::ios::binary) << "kept\r\n";
    // The file name is asked for first and the error box follows, so the expectations are queued
    // in that order.
    driver.ExpectSave(ktw::DosPathFromHost(file));
    driver.ExpectBox("Error writing '" + ktw::DosPathFromHost(file) + "'!", IDOK, "Error");
    driver.Command(g_logger.mainWindow, IDM_SAVEAS);
    EXPECT_EQ(ReadFile(file), "kept\r\n");
    // With a selection the file is replaced whole.
    SendMessage(g_logger.trapList, LB_SETSEL, TRUE, 0);
    driver.ExpectSave(ktw::DosPathFromHost(file));
    driver.Command(g_logger.mainWindow, IDM_SAVEAS);
    EXPECT_EQ(ReadFile(file), "one\t1\t5\t0\t0\t0\tP\tu\r\n");
}

TEST_F(Shell, HelpAndAboutCommands)
{
    driver.Command(g_logger.mainWindow, IDM_HELPCONTENTS);
    driver.Command(g_logger.mainWindow, IDM_GLOSSARY);
    driver.Command(g_logger.mainWindow, IDM_HELPONHELP);
    const auto& help = ktw::HelpRequests();
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].file, "K490AL.HLP");
    EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(help[1].command, static_cast<UINT>(HELP_KEY));
    EXPECT_EQ(help[1].key, "Glossary");
    EXPECT_EQ(help[2].command, static_cast<UINT>(HELP_HELPONHELP));

    std::string texts;
    // The command for the About box does not return until the box closes, so the step that reads
    // it is queued beforehand. It has to end with the click on OK, or the command would never come
    // back.
    driver.Then([&] {
        HWND about = driver.Active();
        char caption[32];
        GetWindowText(about, caption, sizeof caption);
        texts = caption;
        // The texts of the child windows are joined with bars in their z-order. The later search
        // for "|K490 Activity Logger|Version 1.03|" therefore needs two whole texts, one directly
        // after the other.
        for (HWND c = GetWindow(about, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char t[64];
            GetWindowText(c, t, sizeof t);
            texts += std::string("|") + t;
        }
        driver.Click(IDOK);
    });
    driver.Command(g_logger.mainWindow, IDM_ABOUT);
    EXPECT_NE(texts.find("About|"), std::string::npos);
    EXPECT_NE(texts.find("|K490 Activity Logger|Version 1.03|"), std::string::npos);
}

TEST_F(Shell, TrapListScrollingAlsoScrollsTheHeader)
{
    for (int i = 0; i < 3; ++i) {
        AddLine(std::string(300, 'w'));
    }
    // A list box does not work out its horizontal extent from its strings. Without an extent wider
    // than the window there is nothing to scroll and the position stays 0.
    WidenListExtent(std::string(300, 'w').c_str());
    SendMessage(g_logger.trapList, WM_HSCROLL, SB_PAGERIGHT, 0);
    // This check comes first because two lists that never moved would also have equal positions.
    EXPECT_GT(GetScrollPos(g_logger.trapList, SB_HORZ), 0);
    EXPECT_EQ(GetScrollPos(g_logger.headerList, SB_HORZ), GetScrollPos(g_logger.trapList, SB_HORZ));
}

TEST_F(Shell, ExitEndsTheProgramAndASecondCopyBringsTheFirstForward)
{
    HWND first = g_logger.mainWindow;
    HWND other = CreateWindow("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    // Another window is made active, otherwise the first copy would be in front already and the
    // check after the second start would prove nothing.
    SetActiveWindow(other);
    // The second start runs in this same process and so works on the same global, whose handles
    // are needed again below.
    LoggerGlobals saved = g_logger;
    EXPECT_EQ(StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL), nullptr);
    g_logger = saved; // the second start left the running copy's state alone but for this
    EXPECT_EQ(GetActiveWindow(), first);
    driver.Command(first, IDM_EXIT);
    EXPECT_FALSE(IsWindow(first));
    // Messages still waiting are handled before the test asks whether the program has posted its
    // quit.
    driver.Drain();
    EXPECT_TRUE(driver.QuitPosted());
    EXPECT_EQ(ktw::ipx::GetCounts().stations, 0u);
}

TEST_F(Shell, EndOfSessionAndTheDragIcon)
{
    EXPECT_EQ(SendMessage(g_logger.mainWindow, WM_QUERYDRAGICON, 0, 0), reinterpret_cast<LRESULT>(g_logger.icon));
    // The query only asks for consent, so the window must outlive it; WM_ENDSESSION with TRUE is
    // what closes it.
    EXPECT_EQ(SendMessage(g_logger.mainWindow, WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessage(g_logger.mainWindow, WM_ENDSESSION, FALSE, 0); // a cancelled end
    EXPECT_TRUE(IsWindow(g_logger.mainWindow));
    // The handle is kept apart, so the last check does not depend on what the global holds once
    // the window is gone.
    HWND w = g_logger.mainWindow;
    SendMessage(w, WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST(LoggerIniPath, EnvironmentValueOfMoreThan64CharactersIsIgnored)
{
    ktwtest::TempConfig config;
    struct Case {
        std::string value;
        std::string path;
    };
    // The limit is tried on both sides: "C:\" and 61 letters make 64 characters and are used, one
    // letter more makes 65 and leaves the bare file name. A backslash at the end of the value is
    // not doubled.
    const Case cases[] = {
        {"C:\\K490", "C:\\K490\\VornK490.INI"},
        {"C:\\K490\\", "C:\\K490\\VornK490.INI"},
        {"C:\\" + std::string(61, 'd'), "C:\\" + std::string(61, 'd') + "\\VornK490.INI"},
        {"C:\\" + std::string(62, 'd'), "VornK490.INI"}, // 65 characters: the file search finds none
    };
    for (const Case& c : cases) {
        setenv("VornK490", c.value.c_str(), 1);
        char path[256];
        FindIniPath(path, sizeof path);
        EXPECT_EQ(path, c.path) << c.value;
    }
    // The environment belongs to the whole process, so a value left here would reach later tests.
    unsetenv("VornK490");
}

class StartUp : public LoggerTest {};

TEST_F(StartUp, NoTrapSocketShowsItsBoxAndEnds)
{
    // The failure must be in place before the start, since the socket is opened during it.
    ktw::ipx::ForceCompletion(ktw::ipx::Op::OpenSocket, IPX_SOCKET_TABLE_FULL);
    driver.ExpectBox("No more IPX sockets are available.", IDOK, "Error");
    EXPECT_EQ(StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL), nullptr);
    EXPECT_EQ(ktw::ipx::GetCounts().stations, 0u);
    EXPECT_EQ(FindWindow("K490:Logger", nullptr), nullptr);
}

TEST_F(StartUp, NoIpxShowsItsBoxAndEndsAndALaterStartWorks)
{
    ktw::ipx::Settings unusable;
    unusable.address = "no address"; // the station cannot be made: IPX does not initialise
    ktw::ipx::SetStationSettings(&unusable);
    driver.ExpectBox("Can't initialize IPX/SPX.  Make sure you've loaded both IPX/SPX and the Novell Windows "
                     "Workstation software.",
                     IDOK, "Error");
    EXPECT_EQ(StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL), nullptr);
    // The usual settings come back before the later start, which would otherwise fail in the same
    // way.
    ktw::ipx::SetStationSettings(nullptr);
    EXPECT_EQ(ktw::ipx::GetCounts().stations, 0u);
    EXPECT_EQ(FindWindow("K490:Logger", nullptr), nullptr);
    // Nothing of the failed start is left behind: the window class is free again.
    EXPECT_NE(Start(), nullptr);
}

TEST_F(StartUp, AutosaveOnWritesTheBeginMarkerAtTheStart)
{
    const std::string log = config.File("auto.txt");
    WriteIni("[Logger]\r\nAutosave=1\r\nFilename=" + ktw::DosPathFromHost(log) + "\r\n");
    ASSERT_TRUE(Start());
    // Searching backwards from position 0 can only match at the very beginning, so this checks
    // that the file starts with the marker.
    EXPECT_EQ(ReadFile(log).rfind("\r\nBegin Activity Logging - ", 0), 0u);
    // The end marker is written while the window is destroyed, so the file is read anew
    // afterwards.
    DestroyWindow(g_logger.mainWindow);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("\r\n\r\n\r\nEnd Activity Logging   - "), std::string::npos) << text;
}

} // namespace
