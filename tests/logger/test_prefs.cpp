// Preferences: the [Logger] section read and rewritten, the dialog, and the alarms.
#include "logger_fixture.h"

using namespace loggertest;

namespace {

// These tests need no router, so the fixture starts no simulator.
class Prefs : public LoggerTest {};

TEST_F(Prefs, SectionIsReadAsItsValuesSay)
{
    struct Case {
        std::string section;
        WORD autosave, count, purge;
        BYTE action, priority, cls;
    };
    // The rows show how values are read. Yes and y both mean 1, and an unknown letter means 0.
    // Counts of 0 and -4 become 1. Action must match in case, so "maximize" falls back to the
    // icon, while priority and class letters may be in either case. Naming both priorities or all
    // three classes gives 0, the same as naming none: no filter.
    const Case cases[] = {
        {"", 0, 1, 0, ACTION_ICON, 0, 0},
        {"Autosave=y\r\nPurge=Yes\r\nMessage count=0\r\nAction=Message\r\nPriority=ie\r\nClass=scd\r\n", 1, 1, 1,
         ACTION_MESSAGE, 0, 0},
        {"Autosave=n\r\nMessage count=5\r\nAction=Maximize\r\nPriority=X\r\nClass=D\r\n", 0, 5, 0, ACTION_MAXIMIZE, 0,
         CLASS_SERIAL},
        {"Autosave=?\r\nAction=maximize\r\nPriority=e\r\nClass=SC\r\n", 0, 1, 0, ACTION_ICON, PRIORITY_ERROR,
         CLASS_SYSTEM | CLASS_CONFIGURATION},
        {"Priority=I\r\nMessage count=-4\r\n", 0, 1, 0, ACTION_ICON, PRIORITY_INFORMATION, 0},
    };
    // The logger is not started here, so the path, the resources and the instance are set by hand
    // before the first read.
    FindIniPath(g_logger.iniPath, sizeof g_logger.iniPath);
    LoadLoggerResources();
    g_logger.instance = ktw::ProgramInstance();
    for (const Case& c : cases) {
        WriteIni("[Logger]\r\n" + c.section);
        // The settings are global and carry over from row to row, so a missing key has to be
        // reset: the second row sets purge to 1, the third does not name it and expects 0.
        ReadLoggerSettings();
        EXPECT_EQ(LoggerSettings.autosave, c.autosave) << c.section;
        EXPECT_EQ(LoggerSettings.messageCount, c.count) << c.section;
        EXPECT_EQ(LoggerSettings.purge, c.purge) << c.section;
        EXPECT_EQ(LoggerSettings.action, c.action) << c.section;
        EXPECT_EQ(LoggerSettings.priorityFilter, c.priority) << c.section;
        EXPECT_EQ(LoggerSettings.classFilter, c.cls) << c.section;
    }
}

TEST_F(Prefs, DialogRefusesSmallOrNonNumericCountsAndRewritesTheSection)
{
    // Both priority letters are read as filter 0, which the dialog shows as two checked boxes. The
    // key Other is unknown to the logger and is lost when the section is rewritten.
    WriteIni("[Logger]\r\nPriority=ie\r\nOther=x\r\n[Keep]\r\nA=1\r\n");
    ASSERT_TRUE(Start());
    driver.Then([&] {
        EXPECT_TRUE(IsDlgButtonChecked(driver.Active(), IDC_ERROR));
        EXPECT_TRUE(IsDlgButtonChecked(driver.Active(), IDC_INFORMATION));
        EXPECT_TRUE(IsDlgButtonChecked(driver.Active(), IDC_ICON));
        // The dialog is stricter than the reader, which accepts a count of 1 from the file. It
        // checks the count even though Autosave is still off, and it stays open after a refusal,
        // so the next value can be tried.
        for (const char* bad : {"1", "ab", ""}) {
            driver.SetText(IDC_COUNT, bad);
            driver.ExpectBox("The autosave message count must be a numeric value greater than 1.", IDOK, "Error");
            driver.Click(IDOK);
        }
        // Two is the smallest count the dialog takes.
        driver.SetText(IDC_COUNT, "2");
        driver.Click(IDC_AUTOSAVE);
        driver.Click(IDC_MESSAGE);
        driver.Click(IDC_ERROR);       // leaves Information alone
        driver.Click(IDC_INFORMATION); // neither: all priorities, written empty
        // With no class named in the section all three boxes start checked. Clearing this one
        // leaves system and serial, written as SD.
        driver.Click(IDC_CONFIGURATION);
        driver.SetText(IDC_FILENAME, "C:\\LOG.TXT");
        driver.Click(IDOK);
    });
    driver.Command(g_logger.mainWindow, IDM_PREFERENCES);
    // The section is deleted and written again (at the end), in its order of keys.
    EXPECT_EQ(Ini(), "[Keep]\r\nA=1\r\n\r\n[Logger]\r\nAutosave=1\r\nMessage count=2\r\nPurge=0\r\n"
                     "Filename=C:\\LOG.TXT\r\nAlarm=0\r\nAction=Message\r\nPriority=\r\nClass=SD\r\n");
    // Clearing both priority boxes gives the same 0 as checking both.
    EXPECT_EQ(LoggerSettings.priorityFilter, 0);
    EXPECT_EQ(LoggerSettings.classFilter, CLASS_SYSTEM | CLASS_SERIAL);
    // Reading the new section back shows that the written forms are ones the reader understands:
    // the count, the action and the class letters return unchanged.
    ReadLoggerSettings();
    EXPECT_EQ(LoggerSettings.messageCount, 2);
    EXPECT_EQ(LoggerSettings.action, ACTION_MESSAGE);
    EXPECT_EQ(LoggerSettings.classFilter, CLASS_SYSTEM | CLASS_SERIAL);
}

TEST_F(Prefs, ClosingWithChangesAsksAndCancelKeepsTheDialog)
{
    WriteIni("[Logger]\r\nMessage count=7\r\n");
    ASSERT_TRUE(Start());
    // The count shows that the queued steps ran to their end; a dialog that never opened would
    // leave it at 0.
    int closes = 0;
    driver.Then([&] {
        driver.Click(IDC_ALARM);
        // Cancel in the box must leave the same dialog open with its change, so the second close
        // asks again. No then drops the change, and the section keeps its old text.
        driver.ExpectBox("Save changes before exiting?", IDCANCEL, "K490 Activity Logger Preferences");
        driver.Close(driver.Active());
        EXPECT_TRUE(IsWindow(driver.Active()));
        driver.ExpectBox("Save changes before exiting?", IDNO, "K490 Activity Logger Preferences");
        driver.Close(driver.Active());
        ++closes;
    });
    driver.Command(g_logger.mainWindow, IDM_PREFERENCES);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Ini(), "[Logger]\r\nMessage count=7\r\n");
    // Browse names the file and keeps what it holds.
    const std::string file = config.File("LOG.TXT");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // dialog names the file.
    std::ofstream(file, std::ios::binary) << "old\r\n";
    driver.Then([&] {
        driver.ExpectSave(ktw::DosPathFromHost(file));
        driver.Click(IDC_BROWSE);
        char name[130];
        GetDlgItemText(driver.Active(), IDC_FILENAME, name, sizeof name);
        EXPECT_EQ(name, ktw::DosPathFromHost(file));
        driver.Click(IDCANCEL);
    });
    driver.Command(g_logger.mainWindow, IDM_PREFERENCES);
    // Choosing an existing file in a save prompt must not empty it, as autosave appends.
    EXPECT_EQ(ReadFile(file), "old\r\n");
    EXPECT_EQ(driver.Transcript().back().request.title, "Autosave To");
}

// AlarmPasses takes the values and both filters as arguments, so no logger is needed.
TEST(Alarms, FiltersByPriorityAndClass)
{
    struct Case {
        std::uint32_t priority, cls;
        BYTE pf, cf;
        bool passes;
    };
    // Priorities up to 6 count as errors and those from 7 as information. Classes 12 and 16 are
    // system, 13 and 17 configuration, 18 and 999 serial. Class 14 passes only where no class
    // filter is set. The last row has the right class but priority 9, and fails: both filters must
    // let an alarm through.
    const Case cases[] = {
        {5, 2, 0, 0, true},
        {7, 2, PRIORITY_INFORMATION, 0, true},
        {6, 2, PRIORITY_INFORMATION, 0, false},
        {6, 2, PRIORITY_ERROR, 0, true},
        {0, 2, PRIORITY_ERROR, 0, true},
        {7, 2, PRIORITY_ERROR, 0, false},
        {70000, 2, PRIORITY_INFORMATION, 0, true},
        {5, 12, 0, CLASS_SYSTEM, true},
        {5, 16, 0, CLASS_SYSTEM, true},
        {5, 13, 0, CLASS_SYSTEM, false},
        {5, 13, 0, CLASS_CONFIGURATION, true},
        {5, 17, 0, CLASS_CONFIGURATION, true},
        {5, 18, 0, CLASS_SERIAL, true},
        {5, 999, 0, CLASS_SERIAL, true},
        {5, 14, 0, CLASS_SYSTEM | CLASS_CONFIGURATION, false},
        {5, 14, 0, 0, true},
        {5, 15, 0, CLASS_SERIAL, false},
        {9, 18, PRIORITY_ERROR, CLASS_SERIAL, false},
    };
    for (const Case& c : cases) {
        // The filters are bytes and would print as characters without the casts.
        EXPECT_EQ(AlarmPasses(c.priority, c.cls, c.pf, c.cf), c.passes)
            << c.priority << " " << c.cls << " " << int(c.pf) << " " << int(c.cf);
    }
}

class AlarmActions : public LoggerTest {
protected:
    // The alarm settings are put straight into memory after Start(). The two lines give the alarms
    // a row 0 and a row 1 to point at, and the beeps are reset last so that only the alarm's own
    // are counted.
    void StartWithAction(BYTE action)
    {
        ASSERT_TRUE(Start());
        LoggerSettings.alarm = 1;
        LoggerSettings.action = action;
        AddLine("a");
        AddLine("b");
        ktw::ResetMessageBeeps();
    }
};

TEST_F(AlarmActions, NotMinimisedItBeepsSelectsAndActivates)
{
    StartWithAction(ACTION_ICON);
    // Another window is made active first; otherwise the check that the alarm activates the logger
    // would pass without it.
    HWND other = CreateWindow("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    SetActiveWindow(other);
    RaiseAlarm(g_logger.mainWindow, 5, 2, 1);
    EXPECT_EQ(ktw::MessageBeepCount(), 1u);
    // LB_GETSEL answers a negative value for a row that does not exist, so the check asks for more
    // than 0 and not merely for a value other than 0.
    EXPECT_GT(SendMessage(g_logger.trapList, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(GetActiveWindow(), g_logger.mainWindow);
    EXPECT_FALSE(g_logger.flashing);
}

TEST_F(AlarmActions, MinimisedIconFlashesEveryOtherPaintUntilRestored)
{
    StartWithAction(ACTION_ICON);
    ShowWindow(g_logger.mainWindow, SW_MINIMIZE);
    // Timers are counted relative to this number, since the logger may have others running.
    const std::size_t timers = ktw::TimerCount();
    RaiseAlarm(g_logger.mainWindow, 5, 2, 0);
    EXPECT_TRUE(g_logger.flashing);
    EXPECT_TRUE(g_logger.flashInverted);
    EXPECT_EQ(ktw::TimerCount(), timers + 1);
    RaiseAlarm(g_logger.mainWindow, 5, 2, 1); // already flashing: no second timer
    EXPECT_EQ(ktw::TimerCount(), timers + 1);
    std::vector<std::string> paints;
    // One step of 300 ms must cause exactly one paint. The flag is already inverted when flashing
    // starts, so the first of the four paints is the inverted one.
    for (int i = 0; i < 4; ++i) {
        const std::size_t before = ktw::PaintCount(g_logger.mainWindow);
        driver.Advance(300);
        driver.Drain();
        EXPECT_EQ(ktw::PaintCount(g_logger.mainWindow), before + 1);
        std::string kinds;
        for (const ktw::DrawCall& c : ktw::LastPaint(g_logger.mainWindow)) {
            kinds += std::string(ktw::DrawKindName(c.kind)) + " ";
        }
        paints.push_back(kinds);
    }
    const std::string plain = "FillRect Icon ", inverted = "FillRect Icon InvertRect ";
    EXPECT_EQ(paints, (std::vector<std::string>{inverted, plain, inverted, plain}));
    // The icon is the second drawing call, after the background fill.
    EXPECT_EQ(ktw::LastPaint(g_logger.mainWindow)[1].icon, g_logger.icon);
    // Restoring the window ends the flashing and must also remove its timer, so the count returns
    // to where it began.
    ShowWindow(g_logger.mainWindow, SW_RESTORE);
    EXPECT_FALSE(g_logger.flashing);
    EXPECT_EQ(ktw::TimerCount(), timers);
}

TEST_F(AlarmActions, MinimisedMaximizeRestoresAndMessageShowsTheTextForItsTime)
{
    StartWithAction(ACTION_MAXIMIZE);
    ShowWindow(g_logger.mainWindow, SW_MINIMIZE);
    RaiseAlarm(g_logger.mainWindow, 5, 2, 0);
    EXPECT_FALSE(IsIconic(g_logger.mainWindow));

    // The same logger goes on with the next action, so the window, restored by the first alarm, is
    // minimised again.
    LoggerSettings.action = ACTION_MESSAGE;
    ShowWindow(g_logger.mainWindow, SW_MINIMIZE);
    // The hook captures nothing and can reach only statics. They outlive the test, so they are
    // cleared before use.
    static std::string seen;
    static DWORD shownAt;
    seen.clear();
    shownAt = 0;
    // RaiseAlarm waits while the message is shown. Moving the clock by 1 ms each time it yields
    // lets that wait end without real time passing. Only the first sight of the visible window is
    // recorded, because seen is then no longer empty.
    ktw::ipx::SetRelinquishHook([] {
        ktw::AdvanceTestClock(1);
        if (g_logger.statusWindow && IsWindowVisible(g_logger.statusWindow) && seen.empty()) {
            char t[128];
            GetDlgItemText(g_logger.statusWindow, IDC_MESSAGETEXT, t, sizeof t);
            seen = t;
            shownAt = GetTickCount();
        }
    });
    RaiseAlarm(g_logger.mainWindow, 5, 2, 0);
    const DWORD shownFor = GetTickCount() - shownAt;
    EXPECT_EQ(seen, "An alarm has been triggered.  Please check the K490 Activity Logger...");
    // The message is due to stand for 2500 ms; one step of the clock is allowed either way.
    EXPECT_GE(shownFor, 2499u);
    EXPECT_LE(shownFor, 2501u);
    EXPECT_EQ(g_logger.statusWindow, nullptr);
    // This action only shows its message and leaves the logger minimised, unlike the one before.
    EXPECT_TRUE(IsIconic(g_logger.mainWindow));
}

} // namespace
