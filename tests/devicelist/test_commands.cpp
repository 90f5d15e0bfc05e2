// The device list's commands on the selected rows, run in the console against simulated
// routers; the device objects are scripted through the view's factory, so each test says
// which logins fail, which questions are declined and how many users are connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/consoleapp.h"
#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "devices/dialogs/devicedialogs.h"
#include "devices/download/download.h"
#include "devices/core/korvadevice.h"
#include "devices/routers/tidewelldevices.h"
#include "platform/ui/core/testdriver.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"
#include "platform/win/ticks.h"
#include "tests/app/consoletest.h"
#include "tests/sim/simproc.h"

namespace {

// What the scripted devices were asked to do, in order, and how they answer.
struct Script {
    std::vector<std::string> calls;
    std::set<std::string> refuseLogin;
    std::map<std::string, int> users; // connected users by device
    bool allowNothing = false;
    std::function<void(const std::string&)> during; // runs inside each action, with the device
    void Log(const std::string& s) { calls.push_back(s); }
};
Script* g_script = nullptr;

// A second-generation device whose requests are scripted.
class ScriptedDevice : public CTidewell2Device {
public:
    ScriptedDevice(CKTWDeviceListView* owner, DeviceElement* e, const ML_ADDRESS& a)
        : CTidewell2Device(owner, e->Name(), &a, 1)
    {
    }
    std::string Name() const { return std::string(GetName()); }
    BOOL IsCommandAllowed(UINT id, std::uint16_t status, std::uint16_t statuses) override
    {
        return !g_script->allowNothing && CTidewell2Device::IsCommandAllowed(id, status, statuses);
    }
    BOOL Authenticate(LPCSTR user, char*, BOOL prompt) override
    {
        g_script->Log("login " + Name() + " " + user + (prompt ? " prompt" : ""));
        return g_script->refuseLogin.count(Name()) == 0;
    }
    // A question when asked; OK goes on.
    u32 Act(const char* what, BOOL ask, BOOL several, u32 declined)
    {
        g_script->Log(std::string(what) + " " + Name() + (ask ? " ask" : "") + (several ? " several" : ""));
        if (g_script->during)
            g_script->during(Name());
        if (ask && AfxMessageBox(CString(what) + "?", MB_OKCANCEL) != IDOK)
            return declined;
        return 0;
    }
    u32 Restart(BOOL ask, BOOL several) override { return Act("restart", ask, several, 2); }
    u32 ClearConfiguration(BOOL ask, BOOL several) override { return Act("clear", ask, several, ML_ERR_CANCELLED); }
    int CountConnectedUsers(char* userName, int port) override
    {
        EXPECT_EQ(port, -1);
        std::strcpy(userName, "alice");
        return g_script->users[Name()];
    }
    u32 SetDateTime(std::int32_t seconds, std::int32_t offset) override
    {
        g_script->Log("time " + Name() + " " + std::to_string(seconds) + " " + std::to_string(offset));
        return 0;
    }
    CFrameWnd* OpenConfigDocument() override
    {
        g_script->Log("config " + Name());
        return nullptr;
    }
};

// The clock dialog of the first device: its answer, and the time it hands on.
class ScriptedTimeDialog : public CSetTimeDialog {
public:
    ScriptedTimeDialog(CKorvaDevice* device, BOOL several, INT_PTR answer) : CSetTimeDialog(nullptr, device, several)
    {
        deviceTime_ = 1000;
        gmtOffset_ = -3600;
        answer_ = answer;
    }
    INT_PTR DoModal() override
    {
        g_script->Log("time dialog " + std::string(Device()->GetName()) + (several_ ? " several" : ""));
        return answer_;
    }
    static inline INT_PTR answer_ = IDCANCEL;
};

// The first column of every row: the device names.
std::vector<std::string> Names(HWND lb)
{
    std::vector<std::string> out;
    for (const std::string& row : consoletest::Rows(lb))
        out.push_back(row.substr(0, row.find('\t')));
    return out;
}

std::string Router(const std::string& name, const std::string& extra = "")
{
    return R"({"name": ")" + name + R"(", "type": "K490-002", "sap_interval": 30)" + extra + "}";
}

class Commands : public consoletest::ConsoleTest {
protected:
    Commands()
    {
        g_script = &script;
        CKTWDeviceListView::DeviceFactory = [](CKTWDeviceListView* v, DeviceElement* e, const ML_ADDRESS& a) {
            return new ScriptedDevice(v, e, a);
        };
        CKTWDeviceListDoc::Download = [](CDownloadContext* c, BOOL clear, LPCSTR file, DeviceElement* e) -> u32 {
            EXPECT_NE(c, nullptr);
            g_script->Log(std::string(clear ? "clear+download " : "download ") + e->Name() + " " + file);
            return 0;
        };
        CKTWDeviceListDoc::MakeSetTimeDialog = [](CKorvaDevice* d, BOOL several) -> CSetTimeDialog* {
            return new ScriptedTimeDialog(d, several, ScriptedTimeDialog::answer_);
        };
        ktw::SetResourceProbe([this] { return freeResources; });
    }
    ~Commands() override
    {
        CloseConsole();
        CKTWDeviceListView::DeviceFactory = nullptr;
        CKTWDeviceListDoc::Download = DownloadToDevice;
        g_script = nullptr;
    }
    // The console against these routers, with all of them listed.
    void Start(std::vector<std::string> routers, std::size_t rows)
    {
        ktw::sim::SimOptions o;
        o.routers = std::move(routers);
        sim = std::make_unique<ktw::sim::SimProcess>(o);
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
        ktw::ClearTestClock(); // discovery listens in real time
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(View(), nullptr);
        ASSERT_TRUE(Until([&] { return Names(List()).size() >= rows; })) << ::testing::PrintToString(Names(List()));
    }
    template <class F> bool Until(F done)
    {
        return ktwtest::WaitUntil(done, std::chrono::seconds(15), [this] { app.OnIdle(0); });
    }
    CKTWDeviceListDoc* Doc() const { return CKTWDeviceListDoc::Current(); }
    HWND List() const { return GetDlgItem(View()->m_hWnd, IDC_DEVICE_LIST); }
    // Selects exactly these rows, as the user's clicks would (device objects are made).
    void Select(const std::vector<std::string>& names)
    {
        SendMessage(List(), LB_SETSEL, FALSE, -1);
        std::vector<std::string> rows = Names(List());
        for (const auto& n : names) {
            auto it = std::find(rows.begin(), rows.end(), n);
            ASSERT_NE(it, rows.end()) << n;
            SendMessage(List(), LB_SETSEL, TRUE, it - rows.begin());
        }
        SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(List()));
    }
    DeviceElement* Element(const std::string& name) const
    {
        DeviceElement* e = nullptr;
        for (DeviceElement* x = View()->Devices()->NextElement(nullptr); x; x = View()->Devices()->NextElement(x))
            if (name == x->Name())
                e = x;
        return e;
    }
    void Command(UINT id) { app.m_pMainWnd->SendMessage(WM_COMMAND, id, 0); }

    std::unique_ptr<ktw::sim::SimProcess> sim;
    Script script;
    UINT freeResources = 80;
};

using Calls = std::vector<std::string>;

const UINT kAllCommands[] = {32774, 32779, 32780, 32782, 32783, 32786, 32787, 32788,
                             32789, 32792, 32793, 32795, 32797, 32798, 32799};

TEST_F(Commands, EnableRuleFollowsRowsResourcesAndDevices)
{
    Start({Router("A"), Router("B"), Router("DL", R"(, "socket": "0x829D")"),
           R"({"name": "LEGACY", "type": "0x01CB", "sap_interval": 30})"},
          3);
    // LEGACY is listed only under "All Device Types".
    HWND combo = GetDlgItem(View()->m_hWnd, IDC_TYPE_FILTER);
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TYPE_FILTER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    ASSERT_TRUE(Until([&] { return Names(List()).size() == 4; }));

    // The second generation's table: every command for up devices; Download needs every
    // selected device in one state and none down; Restart none down.
    const std::set<UINT> up(std::begin(kAllCommands), std::end(kAllCommands));
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        UINT free;
        bool allowNothing;
        std::set<UINT> enabled;
    };
    const Case cases[] = {
        {"no row", {}, 80, false, {}},
        {"unknown maker family", {"LEGACY"}, 80, false, {}},
        {"unknown family beside a known one", {"A", "LEGACY"}, 80, false, {}},
        {"resources below 15 percent", {"A"}, 14, false, {}},
        {"the device refuses", {"A"}, 80, true, {}},
        {"one up device", {"A"}, 80, false, up},
        {"two up devices", {"A", "B"}, 80, false, up},
        {"one device in download mode", {"DL"}, 80, false, {32780, 32798, 32782}},
        {"up and download mode together", {"A", "DL"}, 80, false, {32782}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.rows);
        freeResources = c.free;
        script.allowNothing = c.allowNothing;
        for (UINT id : kAllCommands)
            EXPECT_EQ(Doc()->IsCommandEnabled(id) != FALSE, c.enabled.count(id) != 0) << id;
    }
    freeResources = 80;
    script.allowNothing = false;
    // Nothing selected: a command that arrives anyway touches no device.
    Select({});
    Command(32782);
    EXPECT_EQ(script.calls, Calls{});
    // The update handlers: File Close, Save and Save As stay off.
    for (UINT id : {57602u, 57603u, 57604u}) {
        CTestCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(Doc(), TRUE);
        EXPECT_FALSE(ui.m_bEnabled) << id;
    }
}

TEST_F(Commands, RestartRemovesTheRestartedRowsOnly)
{
    Start({Router("A"), Router("B"), Router("C")}, 3);
    Select({"A", "B", "C"});
    script.refuseLogin = {"B"};
    driver.ExpectBox("restart?", IDOK);
    Command(32782);
    EXPECT_EQ(script.calls, (Calls{"login A root prompt", "restart A ask several", "login B root prompt",
                                   "login C root prompt", "restart C several"}));
    EXPECT_EQ(Names(List()), Calls{"B"});
    EXPECT_NE(Element("B")->device, nullptr);
    // The controls are on again.
    EXPECT_TRUE(IsWindowEnabled(List()));
}

TEST_F(Commands, NoToTheFirstQuestionTouchesNoFurtherDevice)
{
    Start({Router("A"), Router("B")}, 2);
    for (UINT id : {32782u, 32779u}) {
        script.calls.clear();
        Select({"A", "B"});
        driver.ExpectBox("?", IDCANCEL);
        Command(id);
        std::string what = id == 32782 ? "restart" : "clear";
        EXPECT_EQ(script.calls, (Calls{"login A root prompt", what + " A ask several"}));
        EXPECT_EQ(Names(List()), (Calls{"A", "B"}));
    }
}

TEST_F(Commands, DownloadAsksAboutConnectedUsersAndKeepsADeclinedRow)
{
    Start({Router("A"), Router("B")}, 2);
    script.users["A"] = 2;
    Select({"A", "B"});
    driver.ExpectOpen("C:\\IMAGES\\NEW.PKG");
    driver.ExpectBox("There are 2 users currently connected to the device A.  Downloading to the device will "
                     "disconnect these users.\n\nDo you wish to continue the download now?",
                     IDCANCEL);
    Command(32780);
    EXPECT_EQ(script.calls, (Calls{"login A root prompt", "login B root prompt", "download B C:\\IMAGES\\NEW.PKG"}));
    EXPECT_EQ(Names(List()), Calls{"A"}); // B was downloaded and leaves until it advertises again
    const ktw::ModalRequest& open = driver.Transcript()[0].request;
    EXPECT_EQ(open.kind, ktw::ModalKind::Open);
    EXPECT_EQ(open.title, "Select File to Download");
    EXPECT_EQ(open.defaultExt, "PKG");
    EXPECT_EQ(open.text, "Packages (*.PKG) | *.PKG| Images (*.S) | *.S"); // '|' for each NUL
    EXPECT_EQ(open.style, static_cast<UINT>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));

    // One user, named; with one row the title names the device. Cancel in the file dialog
    // touches no device.
    script.calls.clear();
    script.users["A"] = 1;
    Select({"A"});
    driver.ExpectOpen("");
    Command(32798);
    EXPECT_EQ(driver.Transcript().back().request.title, "Select File to Download to A");
    EXPECT_EQ(script.calls, Calls{});
    driver.ExpectOpen("C:\\IMAGES\\NEW.S");
    driver.ExpectBox("alice is currently connected to the device A.", IDOK);
    Command(32798);
    EXPECT_EQ(script.calls, (Calls{"login A root prompt", "clear+download A C:\\IMAGES\\NEW.S"}));
    EXPECT_EQ(Names(List()), Calls{});
}

TEST_F(Commands, SetDateAndTimeAsksOnceAndCancelChangesNothing)
{
    Start({Router("A"), Router("B"), Router("C")}, 3);
    Select({"A", "B", "C"});
    ScriptedTimeDialog::answer_ = IDCANCEL;
    Command(32793);
    EXPECT_EQ(script.calls, (Calls{"login A root prompt", "time dialog A several"}));

    // The first device refuses the login: the dialog is shown for the next one, whose time
    // goes to the devices after it.
    script.calls.clear();
    script.refuseLogin = {"A"};
    ScriptedTimeDialog::answer_ = IDOK;
    Command(32793);
    EXPECT_EQ(script.calls, (Calls{"login A root prompt", "login B root prompt", "time dialog B several",
                                   "login C root prompt", "time C 1000 -3600"}));
    EXPECT_EQ(Names(List()), (Calls{"A", "B", "C"}));
}

TEST_F(Commands, ARouterAddedOrADeletionDuringARestartChangesNothing)
{
    Start({Router("A"), Router("B"), Router("C"), Router("D")}, 4);
    Select({"C"}); // C gets a device object, then is deselected
    CKorvaDevice* deviceC = Element("C")->device;
    ASSERT_NE(deviceC, nullptr);
    Select({"B", "D"});
    CKorvaDevice* deviceB = Element("B")->device;
    // While B restarts: a router "AB" is heard (its row goes in before B's), and C's and B's
    // device objects are asked to go.
    script.during = [&](const std::string& name) {
        if (name != "B")
            return;
        EXPECT_FALSE(IsWindowEnabled(List())); // no clicks meanwhile
        sim->Command("add " + Router("AB"));
        ktwtest::WaitUntil([&] { return Names(List()).size() >= 5; }, std::chrono::seconds(15),
                           [&] { View()->Devices()->Poll(5); });
        EXPECT_EQ(Names(List()), (Calls{"A", "AB", "B", "C", "D"}));
        EXPECT_EQ(SendMessage(View()->m_hWnd, WM_DELETEDEVICE, 0, reinterpret_cast<LPARAM>(deviceC)), 1);
        EXPECT_EQ(SendMessage(View()->m_hWnd, WM_DELETEDEVICE, 1, reinterpret_cast<LPARAM>(deviceB)), 1);
    };
    driver.ExpectBox("restart?", IDOK);
    Command(32782);
    script.during = nullptr;
    EXPECT_EQ(script.calls, (Calls{"login B root prompt", "restart B ask several", "login D root prompt",
                                   "restart D several"}));
    EXPECT_EQ(Names(List()), (Calls{"A", "AB", "C"}));
    EXPECT_TRUE(IsWindowEnabled(List()));
    // C's deletion waited for the idle pass; B's device went with its row.
    EXPECT_EQ(Element("C")->device, deviceC);
    EXPECT_FALSE(app.IsDeviceRegistered(deviceB));
    app.OnIdle(0);
    EXPECT_EQ(Element("C")->device, nullptr);
    EXPECT_FALSE(app.IsDeviceRegistered(deviceC));
}

TEST_F(Commands, DoubleClickLogsInAndOpensTheConfiguration)
{
    Start({Router("A"), Router("B")}, 2);
    Select({"A"});
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
    EXPECT_EQ(script.calls, (Calls{"login A root prompt", "config A"}));
    // A refused login opens nothing.
    script.calls.clear();
    script.refuseLogin = {"A"};
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
    EXPECT_EQ(script.calls, Calls{"login A root prompt"});
}

TEST_F(Commands, SelectAllRefreshAndTheWindowThatCannotBeClosed)
{
    Start({Router("A"), Router("B")}, 2);
    auto selectAllEnabled = [&] {
        CTestCmdUI ui;
        ui.m_nID = ID_EDIT_SELECT_ALL;
        ui.DoUpdate(Doc(), TRUE);
        return ui.m_bEnabled != FALSE;
    };
    EXPECT_EQ(GetFocus(), List()); // the activated window's device list
    // Select All works on the list that has the focus.
    SetFocus(GetDlgItem(View()->m_hWnd, IDC_TYPE_FILTER));
    EXPECT_EQ(View()->FocusedList(), 0);
    EXPECT_FALSE(selectAllEnabled());
    SetFocus(List());
    EXPECT_EQ(View()->FocusedList(), IDC_DEVICE_LIST);
    EXPECT_TRUE(selectAllEnabled());
    Command(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(SendMessage(List(), LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_NE(Element("A")->device, nullptr); // the selection made the device objects
    EXPECT_NE(Element("B")->device, nullptr);
    // The headers hand the focus to their lists.
    SetFocus(GetDlgItem(View()->m_hWnd, IDC_NETWORK_HEADER));
    EXPECT_EQ(GetFocus(), GetDlgItem(View()->m_hWnd, IDC_NETWORK_LIST));
    EXPECT_EQ(View()->FocusedList(), IDC_NETWORK_LIST);

    // Refresh: its menu text, and the network filter back on all networks.
    CTestCmdUI refresh;
    refresh.m_nID = ID_OPTIONS_REFRESH;
    refresh.DoUpdate(Doc(), TRUE);
    EXPECT_TRUE(refresh.m_bEnabled);
    HWND netFilter = GetDlgItem(View()->m_hWnd, IDC_NETWORK_FILTER);
    SendMessage(netFilter, CB_SETCURSEL, 0, 0);
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_NETWORK_FILTER, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(netFilter));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(View()->m_hWnd, IDC_NETWORK_LIST)));
    Command(ID_OPTIONS_REFRESH);
    EXPECT_EQ(SendMessage(netFilter, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(View()->m_hWnd, IDC_NETWORK_LIST)));
    EXPECT_TRUE(Until([&] { return Names(List()).size() == 2; }));

    // Ctrl+F4 is swallowed and the system menu's Close is grayed.
    MSG f4{List(), WM_KEYDOWN, VK_F4, 0, 0, {}};
    EXPECT_TRUE(app.PreTranslateMessage(&f4));
    CFrameWnd* frame = View()->GetParentFrame();
    EXPECT_TRUE(GetMenuState(GetSystemMenu(frame->m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);

    // The window goes: the devices forget their owner, then go with the tables.
    CKorvaDevice* a = Element("A")->device;
    ktw::ClearTraceLog();
    Doc()->OnCloseDocument();
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_FALSE(app.IsDeviceRegistered(a)); // detached, then deleted with the tables
    std::vector<std::string> traces;
    for (const std::string& t : ktw::TraceLog())
        if (t.rfind("CKTWDeviceListView::OnDestroy", 0) == 0)
            traces.push_back(t);
    EXPECT_EQ(traces, (Calls{"CKTWDeviceListView::OnDestroy - calling ClearOldDeviceObjects(FALSE, TRUE)\n",
                             "CKTWDeviceListView::OnDestroy - calling ClearDeviceObjects(FALSE, TRUE)\n"}));
}

TEST_F(Commands, TheRoutersOwnDeviceObjectsRunTheCommands)
{
    Start({Router("A"), Router("B"), R"({"name": "P", "type": "K490-012", "sap_interval": 30})"}, 3);
    CKTWDeviceListView::DeviceFactory = nullptr;
    ktw::ClearTraceLog();
    Select({"A", "P"});
    auto* a = dynamic_cast<CTidewell2Device*>(Element("A")->device);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(dynamic_cast<CTidewellPlusDevice*>(Element("P")->device), nullptr);
    char created[64];
    std::snprintf(created, sizeof created, "Creating CTidewell2Device - %p\n", static_cast<void*>(a));
    EXPECT_NE(std::find(ktw::TraceLog().begin(), ktw::TraceLog().end(), created), ktw::TraceLog().end());
    // Clear Configuration declined: nothing is set on either router.
    for (const char* r : {"A", "P"})
        sim->ClearRecord(r);
    driver.ExpectBox("Do you really want to clear the configuration in the selected devices?", IDCANCEL);
    Command(32779);
    for (const char* r : {"A", "P"})
        for (const auto& e : sim->Record(r, "snmp"))
            EXPECT_NE(e.field("pdu"), "set") << r;
    // Restart of A alone: the login, the question, the set of the operating mode, and the row
    // leaves the list.
    Select({"A"});
    driver.ExpectBox("Do you really want to restart the device A?", IDOK);
    Command(32782);
    int sets = 0;
    for (const auto& e : sim->Record("A", "snmp"))
        sets += e.direction == "rx" && e.field("pdu") == "set";
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(Names(List()), (Calls{"B", "P"}));
}

TEST_F(Commands, ANameWithControlCharactersShowsMarksAndItsRouterIsTheOneAsked)
{
    // Two routers announce names with control characters: one up, one in download mode.
    Start({Router("T", R"(, "sap_name": "TAB\tNAME\tDown")"),
           Router("E", R"(, "sap_name": "ESC\u001b[2J\r\n", "socket": "0x829D")"), Router("B")},
          3);
    CKTWDeviceListView::DeviceFactory = nullptr;
    EXPECT_EQ(Names(List()), (Calls{"B", "ESC?[2J??", "TAB?NAME?Down"}));
    for (const std::string& row : consoletest::Rows(List())) {
        if (row.rfind("TAB?", 0) == 0) {
            EXPECT_EQ(row.substr(0, 31), "TAB?NAME?Down\tK490-002\tUp\t00000");
        }
    }
    // The element and its device keep the name as it came.
    ASSERT_NE(Element("TAB\tNAME\tDown"), nullptr);
    Select({"TAB?NAME?Down"});
    CKorvaDevice* device = Element("TAB\tNAME\tDown")->device;
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(std::string(device->GetName()), "TAB\tNAME\tDown");
    // The download-mode router cannot be configured: the message names it with marks.
    Select({"ESC?[2J??"});
    driver.ExpectBox("ESC?[2J?? may not be configured when it is down or in downloader mode.", IDOK);
    SendMessage(View()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    // Restart: the question shows the marks; the set goes to that router and no other.
    sim->ClearRecord("T");
    sim->ClearRecord("B");
    Select({"TAB?NAME?Down"});
    driver.ExpectBox("Do you really want to restart the device TAB?NAME?Down?", IDOK);
    Command(32782);
    auto sets = [&](const char* router) {
        int n = 0;
        for (const auto& e : sim->Record(router, "snmp"))
            n += e.direction == "rx" && e.field("pdu") == "set";
        return n;
    };
    EXPECT_EQ(sets("T"), 1);
    EXPECT_EQ(sets("B"), 0);
    EXPECT_EQ(Names(List()), (Calls{"B", "ESC?[2J??"}));
}

} // namespace

