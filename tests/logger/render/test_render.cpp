// The logger's window with trap lines, rendered offscreen to a PNG.
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "logger/logger.h"
#include "platform/ui/core/testdriver.h"
#include "platform/ui/qt/renderer.h"
#include "tests/logger/program_helpers.h"
#include "tests/platform/win/tempdir.h"

// Qt's font configuration keeps its caches until the process ends: not the logger's leaks.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name, hence the C linkage. Each line of the answer
    // names a pattern of leaks to leave out of its report.
    return "leak:libfontconfig.so\nleak:libQt6\n";
}

namespace {

// QApplication keeps a reference to argc and uses argv as long as it lives, so these are globals
// and not locals of a test.
int g_argc = 1;
char g_arg0[] = "logger_render_tests";
char* g_argv[] = {g_arg0, nullptr};

TEST(LoggerRender, WindowWithTrapLinesRendersOffscreen)
{
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_ALL, "C");
    // A process can have only one QApplication. Whichever test runs first makes it, and it is not
    // deleted, so the other can use it; each test also works when run alone.
    if (!QApplication::instance()) {
        new QApplication(g_argc, g_argv);
    }
    ktwtest::TempConfig config;
    setenv("VornK490", ktw::DosPathFromHost(config.Path()).c_str(), 1);
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    ktw::qt::StartRenderer(g_argc, g_argv);
    ASSERT_TRUE(StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL));
    MoveWindow(g_logger.mainWindow, 0, 0, 640, 300, TRUE);
    // Lines as the trap handler makes them, from the bytes net-snmp's snmptrap wrote.
    std::vector<u8> trap = loggertest::FixtureTrap(KTW_SOURCE_DIR);
    // One trap is shown under four names, with an empty and a repeated one among them.
    const char* names[] = {"R1", "Branch office", "", "R1"};
    for (int i = 0; i < 4; ++i) {
        // The trap is parsed into a zeroed context on each turn, and SnmpFreeVarBinds at the end
        // releases what that parse bound.
        SNMP_CONTEXT ctx{};
        ASSERT_EQ(SnmpParseMessageEx(&ctx, trap.data(), static_cast<u16>(trap.size()), SNMP_ALLOW_TRAP), 0);
        char line[256];
        TrapLineRecord record{};
        FormatTrapLine(&ctx, line, &record, names[i], "9C417F000002");
        SendMessage(g_logger.trapList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SnmpFreeVarBinds(&ctx);
    }
    // Selects the second row (indexes start at 0), so the picture holds a selected line beside
    // plain ones.
    SendMessage(g_logger.trapList, LB_SETSEL, TRUE, 1);
    // Qt's events and the driver's messages are separate queues. Handling the messages can call
    // for more painting, so Qt gets a second turn before the picture is taken.
    QApplication::processEvents();
    driver.Drain();
    QApplication::processEvents();
    const std::string png = KTW_BINARY_DIR "/logger-window.png";
    ASSERT_TRUE(ktw::qt::SavePng(g_logger.mainWindow, png));
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 600);
    // More than one colour: the lists and their text were drawn.
    std::set<QRgb> colours;
    // Looks at every third pixel both ways, about a ninth of the picture. A blank window would
    // give a single colour; the test asks for at least four.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 3u);
    DestroyWindow(g_logger.mainWindow);
    ktw::qt::StopRenderer();
    unsetenv("VornK490");
}

// Fills the two device lists with fixed rows, so the dialog has something to draw without any
// device. FALSE leaves other messages to the default handling; TRUE after WM_INITDIALOG lets the
// system set the focus.
BOOL SampleDevicesProc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_INITDIALOG) {
        return FALSE;
    }
    // The stops are in dialog units and their number must match the 2 passed below. A short name
    // starts at the left edge, and the text after its tab starts at 131 in both lists.
    const int stops[] = {0, 131};
    for (int id : {IDC_SELECTED, IDC_NOTSELECTED}) {
        SendDlgItemMessage(dlg, id, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    }
    SendDlgItemMessage(dlg, IDC_SELECTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("HEADOFFICE\tK490-002"));
    SendDlgItemMessage(dlg, IDC_NOTSELECTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("BRANCH-1\tK490-011/T"));
    SendDlgItemMessage(dlg, IDC_NOTSELECTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("BRANCH-2\tK490-012/E"));
    return TRUE;
}

// Puts a sample text into the message dialog when it is created; without this the picture would
// not show how a sentence of this length fits.
BOOL MessageProc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        SetDlgItemText(dlg, IDC_MESSAGETEXT, "An alarm has been triggered.  Please check the K490 Activity Logger...");
        return TRUE;
    }
    return FALSE;
}

TEST(LoggerRender, EveryDialogRendersOffscreen)
{
    if (!QApplication::instance()) {
        new QApplication(g_argc, g_argv);
    }
    ktwtest::TempConfig config;
    setenv("VornK490", ktw::DosPathFromHost(config.Path()).c_str(), 1);
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    ktw::qt::StartRenderer(g_argc, g_argv);
    ASSERT_TRUE(StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL));
    struct Kind {
        const char* name;
        DLGPROC proc;
        LPARAM param;
    };
    // The third value reaches the procedure as the lParam of WM_INITDIALOG; of these dialogs only
    // GETPASSWD is given one, a device name.
    const Kind kinds[] = {{"ABOUT", ABOUTPROC, 0},
                          {"LOGPREF", PREFPROC, 0},
                          {"DEVICEDLG", SampleDevicesProc, 0},
                          {"GETPASSWD", GETPASSWDDLGFN, reinterpret_cast<LPARAM>("HEADOFFICE")},
                          {"MESSAGE", MessageProc, 0}};
    for (const Kind& k : kinds) {
        // The dialog is modeless, so the call returns at once and the loop can draw and save it; a
        // modal one would wait here for an answer.
        HWND dlg = CreateDialogParam(ktw::ProgramInstance(), k.name, g_logger.mainWindow, k.proc, k.param);
        ASSERT_TRUE(dlg) << k.name;
        ShowWindow(dlg, SW_SHOW);
        QApplication::processEvents();
        driver.Drain();
        QApplication::processEvents();
        // The template's name is part of the file name, so each dialog keeps its own picture, such
        // as logger-ABOUT.png.
        const std::string png = std::string(KTW_BINARY_DIR "/logger-") + k.name + ".png";
        ASSERT_TRUE(ktw::qt::SavePng(dlg, png)) << k.name;
        QImage image(QString::fromStdString(png));
        // The picture checks do not stop the test, so one bad picture still leaves the remaining
        // dialogs to be rendered.
        EXPECT_FALSE(image.isNull()) << k.name;
        EXPECT_GT(image.width(), 100) << k.name;
        DestroyWindow(dlg);
    }
    DestroyWindow(g_logger.mainWindow);
    ktw::qt::StopRenderer();
    unsetenv("VornK490");
}

} // namespace
