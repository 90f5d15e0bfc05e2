// The console started headless against the simulated routers of sim/routers.json plus routers
// on network 0000000A: start-up without a network, the edited menu, and the device list
// filled by discovery through the idle pass.
#include "app/aboutbox.h"
#include "consoletest.h"
#include "app/consoleapp.h"
#include "app/resourcestatus.h"
#include "app/shared/resources.h"
#include "devicelist/devicelistdoc.h"
#include "msglib/ipxdrv.h"
#include "devicelist/devicelistview.h"
#include "devicelist/selectdevices.h"
#include "platform/ui/core/meter.h"
#include "platform/ui/core/testdriver.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"
#include "platform/win/ticks.h"
#include "tests/platform/win/tempdir.h"
#include "tests/sim/simproc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>

namespace {

TEST_F(ConsoleTest, WithoutNetworkAskedAndRunsWithTheViewOff)
{
    // Answering 0 stands for a network that did not start. The console then asks whether to go on:
    // OK runs it without devices, and Cancel, in the next test, ends the start.
    CKTWApp::StartNetwork = [] { return DWORD{0}; };
    driver.ExpectBox("K490 Management Facility will not be able to manage devices on the network", IDOK);
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(View(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(View()->m_hWnd, IDC_DEVICE_LIST)));
    EXPECT_EQ(View()->Devices()->Refresh(TRUE, 1), 256u);
    HMENU bar = GetMenu(app.m_pMainWnd->m_hWnd);
    EXPECT_EQ(MenuTexts(bar), "&File|&Edit|&Options|&Actions|&Security|&Info|&Window|&Help|");
    // Positions count from 0, so 2 is the Options menu.
    EXPECT_EQ(MenuTexts(GetSubMenu(bar, 2)), "&Refresh Device List|");
    char about[128] = {};
    // The item is looked up by its command number, so it is found wherever the menu holds it.
    GetMenuString(bar, 57664, about, sizeof about, MF_BYCOMMAND);
    EXPECT_STREQ(about, "About K490 Management Facility...");
}

TEST_F(ConsoleTest, CancelWithoutNetworkEndsStartUp)
{
    CKTWApp::StartNetwork = [] { return DWORD{0}; };
    driver.ExpectBox("network protocols were not loaded", IDCANCEL);
    // Cancel makes InitInstance answer FALSE, which tells the framework not to run the
    // application.
    EXPECT_FALSE(app.InitInstance());
}

TEST_F(ConsoleTest, DiscoveryFillsTheDeviceList)
{
    ktw::sim::SimOptions o;
    // Four routers use the default network and FAR-1 gives its own, so two network rows are
    // expected. LEGACY has a bare number for its type, which the first filter leaves out.
    o.routers = {R"({"name": "HEADOFFICE", "type": "K490-002", "sap_interval": 30})",
                 R"({"name": "BRANCH-1", "type": "K490-011", "sap_interval": 30})",
                 R"({"name": "BRANCH-2", "type": "K490-012", "sap_interval": 30})",
                 R"({"name": "LEGACY", "type": "0x01CB", "sap_interval": 30})",
                 R"({"name": "FAR-1", "type": "K490-001", "network": "0000000A", "sap_interval": 0})"};
    ktw::sim::SimProcess sim(o);
    ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim.SegmentPort()).c_str(), 1);
    ktw::ClearTestClock(); // discovery listens in real time, as the console does
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(View(), nullptr);
    HWND devices = GetDlgItem(View()->m_hWnd, IDC_DEVICE_LIST);
    HWND networks = GetDlgItem(View()->m_hWnd, IDC_NETWORK_LIST);
    // Discovery moves forward only while the idle pass runs, so the wait calls OnIdle between its
    // checks. It waits for both lists, since checking one alone could catch the other half filled.
    ktwtest::WaitUntil([&] { return Rows(devices).size() >= 4 && Rows(networks).size() >= 2; }, std::chrono::seconds(15),
                       [&] { app.OnIdle(0); });
    std::vector<std::string> rows = Rows(devices);
    ASSERT_EQ(rows.size(), 4u) << ::testing::PrintToString(rows); // LEGACY is not one of the maker's
    const auto& head = sim.StartRouters()[0];
    char expected[96];
    // The node address is taken from the running simulator, while the other columns follow from
    // the router's definition.
    std::snprintf(expected, sizeof expected, "HEADOFFICE\tK490-002\tUp\t00000001\t%02X%02X%02X%02X%02X%02X\t4001",
                  head.node[0], head.node[1], head.node[2], head.node[3], head.node[4], head.node[5]);
    // The rows are sorted by name, so HEADOFFICE comes last, after BRANCH-1, BRANCH-2 and FAR-1.
    EXPECT_EQ(rows[3], expected);
    EXPECT_EQ(Rows(networks), (std::vector<std::string>{"00000001\t 0\t    1", "0000000A\t 1\t    2"}));
    EXPECT_EQ(Rows(GetDlgItem(View()->m_hWnd, IDC_DEVICE_HEADER)),
              (std::vector<std::string>{"Name\tType\tStatus\tNet\tNode\tSocket"}));

    // "All Device Types" shows LEGACY too.
    SendMessage(GetDlgItem(View()->m_hWnd, IDC_TYPE_FILTER), CB_SETCURSEL, 2, 0);
    // Setting a combo box's selection by message does not notify its parent, so the notification a
    // user's choice would cause is sent by hand. Without it the list would keep the old filter.
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TYPE_FILTER, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(View()->m_hWnd, IDC_TYPE_FILTER)));
    EXPECT_EQ(Rows(devices).size(), 5u);

    // Double-clicking LEGACY: it cannot be configured with this console.
    int legacy = -1;
    // The tab is part of the comparison, so only a row whose whole name is LEGACY matches.
    for (int i = 0; i < 5; ++i)
        if (Rows(devices)[static_cast<std::size_t>(i)].rfind("LEGACY\t", 0) == 0)
            legacy = i;
    ASSERT_GE(legacy, 0);
    // Row -1 means all rows of a multiple-selection list. Clearing them first leaves LEGACY as the
    // only selected row, which the double-click needs.
    SendMessage(devices, LB_SETSEL, FALSE, -1);
    SendMessage(devices, LB_SETSEL, TRUE, legacy);
    driver.ExpectBox("LEGACY may not be configured using this version of K490 Management Facility.", IDOK);
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(devices));
    EXPECT_EQ(driver.Transcript().back().request.text,
              "LEGACY may not be configured using this version of K490 Management Facility.");
    // Two rows selected: nothing happens.
    SendMessage(devices, LB_SETSEL, TRUE, -1);
    // The count is taken before the double-click, since boxes shown earlier are still in the
    // transcript.
    std::size_t boxes = driver.Transcript().size();
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(devices));
    EXPECT_EQ(driver.Transcript().size(), boxes);

    // WM_DELETEDEVICE: a device whose row is selected stays; once deselected it goes; a
    // pointer that no element holds changes nothing.
    DeviceElement* head_ = nullptr;
    ASSERT_TRUE(View()->Devices()->FindElement("HEADOFFICE", 0x056A, &head_));
    auto* device = new CKorvaDevice;
    // The device is attached to its element directly, so the delete message can be tried without
    // opening a configuration.
    head_->device = device;
    // The filter changed the rows since the first check, so the row is looked up again.
    int row = View()->Devices()->FindRow(head_);
    SendMessage(devices, LB_SETSEL, FALSE, -1);
    SendMessage(devices, LB_SETSEL, TRUE, row);
    int stray = 0; // not a device of the register: never looked at
    EXPECT_EQ(SendMessage(View()->m_hWnd, WM_DELETEDEVICE, 0, reinterpret_cast<LPARAM>(&stray)), 1);
    // An answer of 1 does not mean that the device was removed: the stray pointer and the device
    // with a selected row get it too. Only the element's pointer shows the outcome, and only a
    // null pointer is answered with 0.
    EXPECT_EQ(SendMessage(View()->m_hWnd, WM_DELETEDEVICE, 0, reinterpret_cast<LPARAM>(device)), 1);
    EXPECT_EQ(head_->device, device);
    SendMessage(devices, LB_SETSEL, FALSE, row);
    EXPECT_EQ(SendMessage(View()->m_hWnd, WM_DELETEDEVICE, 0, reinterpret_cast<LPARAM>(device)), 1);
    EXPECT_EQ(head_->device, nullptr);
    EXPECT_EQ(SendMessage(View()->m_hWnd, WM_DELETEDEVICE, 0, 0), 0);

    // Refresh Device List: the re-advertised router keeps its device object.
    auto* kept = new CKorvaDevice;
    head_->device = kept;
    app.m_pMainWnd->SendMessage(WM_COMMAND, ID_OPTIONS_REFRESH, 0);
    ktwtest::WaitUntil([&] { return Rows(devices).size() >= 5; }, std::chrono::seconds(15), [&] { app.OnIdle(0); });
    ASSERT_EQ(Rows(devices).size(), 5u);
    // The element is looked up again because the refresh may have rebuilt the list, which would
    // leave the earlier pointer stale.
    ASSERT_TRUE(View()->Devices()->FindElement("HEADOFFICE", 0x056A, &head_));
    EXPECT_EQ(head_->device, kept);
    EXPECT_EQ(Rows(networks).size(), 2u);

    // Select Devices, one device, of the families 0x400 and 0x40 only: OK waits for a row.
    CSelectDevicesDialog one(0x440, DEVICE_UP, nullptr, app.m_pMainWnd, FALSE);
    std::vector<std::string> offered;
    // The steps are queued before DoModal, which does not return until the dialog closes. They run
    // while it is open, so the rows are copied out here for the checks that follow.
    driver.Then([&] {
        HWND list = driver.Control(IDC_SELECT_LIST);
        offered = Rows(list);
        EXPECT_FALSE(IsWindowEnabled(driver.Control(IDOK)));
        driver.SelectRow(IDC_SELECT_LIST, 0);
        EXPECT_TRUE(IsWindowEnabled(driver.Control(IDOK)));
        driver.Click(IDOK);
    });
    ASSERT_EQ(one.DoModal(), IDOK);
    // 0x400 (K490-011) and 0x40 (K490-001): not HEADOFFICE (0x80), BRANCH-2 (0x800) or LEGACY.
    EXPECT_EQ(offered, (std::vector<std::string>{"BRANCH-1\tK490-011", "FAR-1\tK490-001"}));
    ASSERT_EQ(one.GetSelectedDevices().size(), 1u);
    // Row 0 was selected, and it is the first of the two rows offered.
    EXPECT_STREQ(one.GetSelectedDevices()[0]->Name(), "BRANCH-1");

    // The session ends: the network shuts down once (the second end and the exit find it down).
    app.m_pMainWnd->SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(IpxIsInitialised());
    app.m_pMainWnd->SendMessage(WM_ENDSESSION, TRUE, 0);
}

TEST_F(ConsoleTest, StartUpStopsOutsideEnhancedModeOrWithoutTheGrid)
{
    CKTWApp::StartNetwork = [] { return DWORD{0}; };
    ktw::SetEnhancedMode(false);
    driver.ExpectBox("This application only runs in Windows  ENHANCED mode.", IDOK);
    EXPECT_FALSE(app.InitInstance());
    // The mode is shared state: left off, it would stop the second start below before the grid is
    // looked for.
    ktw::SetEnhancedMode(true);
    EXPECT_EQ(app.m_pMainWnd, nullptr);

    // Without the spreadsheet control's class the console cannot start.
    CKTWApp::GridControlClass = "NoSpreadSheet";
    driver.ExpectBox("Cannot load SPREAD20.VBX\nPlace it in a directory in your path,\nthen restart the K490 "
                     "Management Facility.",
                     IDOK);
    EXPECT_FALSE(app.InitInstance());
    // The class name is static, so it is put back for the tests that follow.
    CKTWApp::GridControlClass = "SpreadSheet";
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // One box for each failed start: neither got as far as the question about the missing network,
    // although StartNetwork answers 0 here.
    EXPECT_EQ(driver.Transcript().size(), 2u);
}


TEST_F(ConsoleTest, AboutBoxShowsTheVersionResource)
{
    CKTWApp::StartNetwork = [] { return DWORD{0}; };
    driver.ExpectBox("network protocols were not loaded", IDOK);
    ASSERT_TRUE(app.InitInstance());
    char item[128] = {};
    GetMenuString(GetMenu(app.m_pMainWnd->m_hWnd), ID_APP_ABOUT, item, sizeof item, MF_BYCOMMAND);
    EXPECT_STREQ(item, "About K490 Management Facility...");

    // The values are stored under a key made of the language and the code page in hexadecimal:
    // 0x0409 and 0x04E4 give 040904E4. The second resource names language 0x0407 but stores its
    // value under 040904E4, so the lookup misses it and the dialog keeps its template texts.
    VersionResource partial{0x0409, 0x04E4, {{"\\StringFileInfo\\040904E4\\FileVersion", "2.10"}}};
    VersionResource otherLanguage{0x0407, 0x04E4, {{"\\StringFileInfo\\040904E4\\FileVersion", "2.10"}}};
    struct {
        // A pointer is used so that null can stand for a program without a version resource.
        const VersionResource* version;
        std::vector<std::string> texts; // controls 144, 145, 146
    } cases[] = {
        {&ConsoleVersion(), {"K490 Management Facility", "1.00", "Copyright \xA9 Korva 1995"}},
        {&partial, {"K490 Management Facility", "2.10", "Copyright"}}, // missing values keep the template's
        {&otherLanguage, {"K490 Management Facility", "Version", "Copyright"}},
        {nullptr, {"K490 Management Facility", "Version", "Copyright"}},
    };
    for (const auto& c : cases) {
        CAboutBox::Version = c.version;
        std::vector<std::string> texts;
        std::string caption;
        // The texts are read while the dialog is open, since its controls are gone once OK is
        // clicked. The menu command below returns only after that, so the captured strings are
        // filled when they are compared.
        driver.Then([&] {
            caption = Text(driver.Active());
            for (int id : {144, 145, 146})
                texts.push_back(Text(driver.Control(id)));
            driver.Click(IDOK);
        });
        app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
        EXPECT_EQ(caption, "K490 Management Facility");
        EXPECT_EQ(texts, c.texts);
    }
    // The static pointer is null after the last case, so later tests need it set back.
    CAboutBox::Version = &ConsoleVersion();
}

// The monitor's state as the user sees it.
struct MonitorView {
    bool visible;
    bool okEnabled;
    std::string text;
    // The position is the percentage of free resources: 50 free shows as 50.
    int meter;
    COLORREF bar; // the colour the dialog answers when the meter asks
};

// Tests change the free percentage through one member and then run an idle pass, which makes the
// console look again and adjust its menu, toolbar and monitor.
class ResourceTest : public ConsoleTest {
protected:
    void Start(UINT percent)
    {
        free = percent;
        // The probe reads the member at each call, so a test only has to assign to free to change
        // what the console measures. It is set before InitInstance because the start itself
        // already checks the resources.
        ktw::SetResourceProbe([this] { return free; });
        CKTWApp::StartNetwork = [] { return DWORD{0}; };
        driver.ExpectBox("network protocols were not loaded", IDOK);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.ResourceMonitor(), nullptr);
        frame = static_cast<CMainFrame*>(app.m_pMainWnd);
    }
    MonitorView Monitor() const
    {
        HWND dlg = app.ResourceMonitor()->m_hWnd;
        HWND meter = GetDlgItem(dlg, 177);
        // The meter asks its parent for the colour when it draws. That request is sent by hand
        // here, so the colour read below is the dialog's current answer and not the one from the
        // last drawing.
        SendMessage(dlg, CPM_NOTIFY, reinterpret_cast<WPARAM>(meter), MAKELPARAM(1, CPM_NOTIFY_DRAWBAR));
        return {IsWindowVisible(dlg) != FALSE, IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE,
                Text(GetDlgItem(dlg, 180)), ktw::MeterOf(meter)->pos, ktw::MeterOf(meter)->bar};
    }
    // The menu is fetched from the window each time because the frame swaps it when resources run
    // short.
    std::string Bar() const { return MenuTexts(GetMenu(frame->m_hWnd)); }
    // The style bit is tested because IsWindowVisible would also depend on whether the parent
    // window is shown.
    bool ToolbarShown() const { return (frame->m_wndToolBar.GetStyle() & WS_VISIBLE) != 0; }

    UINT free = 100;
    CMainFrame* frame = nullptr;
};

const char kFullBar[] = "&File|&Edit|&Options|&Actions|&Security|&Info|&Window|&Help|";
// The reduced bar lacks the Info and Help menus.
const char kReducedBar[] = "&File|&Edit|&Options|&Actions|&Security|&Window|";
const char kShort[] =
    "The system is unable to create any more windows.\n\nPlease close any open windows that you are no longer using.";
const char kEnough[] = "There are sufficient resources available to continue.";

// The limit lies between 14 and 15 percent: 14 counts as short and 15 as enough. The test goes
// down and back up over it and checks each time that menu, toolbar, monitor and bar colour change
// together.
TEST_F(ResourceTest, ShortResourcesReduceTheMenuUntilTheyRecover)
{
    Start(50);
    EXPECT_TRUE(app.CheckResources(FALSE));
    MonitorView m = Monitor();
    EXPECT_FALSE(m.visible);
    EXPECT_EQ(m.meter, 50);
    EXPECT_EQ(m.bar, RGB(0, 0, 255));
    EXPECT_TRUE(ToolbarShown());

    free = 14; // short: no poll, the reduced menu, the monitor opens with OK off
    // The idle pass itself notices the shortage, and its FALSE asks for no further idle call.
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_FALSE(app.CheckResources(FALSE));
    EXPECT_EQ(Bar(), kReducedBar);
    EXPECT_FALSE(ToolbarShown());
    m = Monitor();
    EXPECT_TRUE(m.visible);
    EXPECT_FALSE(m.okEnabled);
    EXPECT_EQ(m.text, kShort);
    EXPECT_EQ(m.meter, 14);
    EXPECT_EQ(m.bar, RGB(255, 0, 0));
    SendMessage(app.ResourceMonitor()->m_hWnd, WM_COMMAND, IDCANCEL, 0); // Escape only beeps
    EXPECT_TRUE(Monitor().visible);

    free = 15; // enough again: the edited full menu and the toolbar return; the monitor stays
    app.OnIdle(0);
    EXPECT_TRUE(app.CheckResources(FALSE));
    EXPECT_EQ(Bar(), kFullBar);
    // The full menu is edited after loading, so its return has to repeat the edits: Options must
    // again hold a single item, and the About text must be in place.
    EXPECT_EQ(MenuTexts(GetSubMenu(GetMenu(frame->m_hWnd), 2)), "&Refresh Device List|");
    char about[128] = {};
    GetMenuString(GetMenu(frame->m_hWnd), ID_APP_ABOUT, about, sizeof about, MF_BYCOMMAND);
    EXPECT_STREQ(about, "About K490 Management Facility...");
    EXPECT_TRUE(ToolbarShown());
    m = Monitor();
    // Recovery enables OK but does not close the monitor. The user has to do that.
    EXPECT_TRUE(m.visible);
    EXPECT_TRUE(m.okEnabled);
    EXPECT_EQ(m.text, kEnough);
    EXPECT_EQ(m.bar, RGB(0, 0, 255));
    ASSERT_TRUE(driver.Click(GetDlgItem(app.ResourceMonitor()->m_hWnd, IDOK)));
    EXPECT_FALSE(Monitor().visible);
}

TEST_F(ResourceTest, AToolbarTheUserHidStaysHidden)
{
    Start(50);
    // The last FALSE asks for the change at once instead of at a later layout, so the bar is
    // hidden before resources run short.
    frame->ShowControlBar(&frame->m_wndToolBar, FALSE, FALSE);
    free = 10;
    app.OnIdle(0);
    EXPECT_EQ(Bar(), kReducedBar);
    free = 90;
    app.OnIdle(0);
    EXPECT_EQ(Bar(), kFullBar);
    // The shortage hides the toolbar too, so the recovery may only bring back what was showing
    // before it.
    EXPECT_FALSE(ToolbarShown());
}

TEST_F(ResourceTest, ShortAtStartTheMonitorOpensAtOnce)
{
    // No idle pass follows the start, so the open monitor seen below comes from the start itself.
    Start(14);
    MonitorView m = Monitor();
    EXPECT_TRUE(m.visible);
    EXPECT_FALSE(m.okEnabled);
    EXPECT_EQ(m.text, kShort);
    EXPECT_FALSE(app.CheckResources(FALSE));
    // Other notifications leave the bar's colour alone.
    HWND dlg = app.ResourceMonitor()->m_hWnd;
    HWND meter = GetDlgItem(dlg, 177);
    // Green is neither of the two colours the dialog gives the bar, so if it is still there the
    // dialog has not answered.
    MeterSetBarColor(meter, 0, RGB(0, 128, 0));
    // Each message is wrong in one half: the first has the right code with 0 in the low word, the
    // second has 1 there with another code. The dialog has to check both halves.
    for (LPARAM other : {MAKELPARAM(0, CPM_NOTIFY_DRAWBAR), MAKELPARAM(1, 6)})
        SendMessage(dlg, CPM_NOTIFY, reinterpret_cast<WPARAM>(meter), other);
    EXPECT_EQ(ktw::MeterOf(meter)->bar, RGB(0, 128, 0));
    // The monitor goes with the main window, and the meter library is closed again.
    app.m_pMainWnd->DestroyWindow();
    EXPECT_EQ(app.ResourceMonitor(), nullptr);
    // The check must also work once the monitor is gone. Free is still 14, so the answer stays
    // FALSE.
    EXPECT_FALSE(app.CheckResources(TRUE));
    // Zero users shows that each opening of the meter library was matched by a closing.
    EXPECT_EQ(ktw::MeterLibraryUsers(), 0);
}

TEST_F(ConsoleTest, IniFileFoundThroughTheEnvironment)
{
    ASSERT_TRUE(LoadConsoleResources());
    // With or without a backslash at the end of the variable, the folder comes back with exactly
    // one, so a file name can be appended directly.
    struct {
        const char* value; // null: unset
        const char* ini;
        const char* data;
    } cases[] = {{"C:\\K490", "C:\\K490\\VornK490.INI", "C:\\K490\\"},
                 {"C:\\K490\\", "C:\\K490\\VornK490.INI", "C:\\K490\\"}};
    for (const auto& c : cases) {
        if (c.value)
            ::setenv("VornK490", c.value, 1);
        else
            ::unsetenv("VornK490");
        std::string data;
        EXPECT_EQ(CKTWApp::FindIniPath(&data), c.ini);
        EXPECT_EQ(data, c.data);
    }
    // Unset: the file search finds the file in the configuration folder; without it, the bare name.
    ::unsetenv("VornK490");
    std::string data;
    std::string found = CKTWApp::FindIniPath(&data);
    // The folder returned by the search also ends in its separator, or this sum would not give the
    // path.
    EXPECT_EQ(found, data + "VornK490.INI");
    EXPECT_FALSE(data.empty());
    // With the file gone the search finds nothing. The same string is passed again while it still
    // holds the folder, so the last check shows that the call clears it.
    std::remove((temp.Path() + "/VornK490.INI").c_str());
    EXPECT_EQ(CKTWApp::FindIniPath(&data), "VornK490.INI");
    EXPECT_EQ(data, "");
}

} // namespace
