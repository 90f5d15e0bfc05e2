// The console's shell: the network flags and the Bindery command, the end of the Windows
// session, the command line, the document templates, dropped files, the shell's file
// types and the hidden preferences document.
#include "app/gridevents.h"
#include "app/shared/preferences.h"
#include "bindery/binderydlg.h"
#include "consoletest.h"
#include "devices/core/devicetemplate.h"
#include "devices/config/qd2/qd2configdoc.h"
#include "msglib/mlapi.h"
#include "msglib/ipxdrv.h"
#include "platform/ui/core/atom.h"
#include "platform/ui/core/clipboard.h"
#include "platform/ui/core/dropfiles.h"
#include "platform/ipx/ipx.h"
#include "platform/win/regdb.h"
#include "platform/win/ticks.h"
#include "tests/bindery/netwarelibs.h"
#include "userlist/settings.h"
#include "userlist/userlistdoc.h"
#include "userlist/userlistwnd.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

constexpr int kActionsPopup = 3;
constexpr int kSecurityPopup = 4;

// The device list's first queries wait on the clock: every turn of the IPX client moves the
// test clock on.
void StepClock() { ktw::AdvanceTestClock(100); }

class ShellTest : public ConsoleTest {
protected:
    ShellTest() { ktw::ipx::SetRelinquishHook(StepClock); }
    ~ShellTest() override { ktw::ipx::SetRelinquishHook(nullptr); }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(app.m_pMainWnd); }
    // Starts without a network (OK to the question), then expects a box when one is named.
    void StartOffline(const char* box = nullptr)
    {
        CKTWApp::StartNetwork = [] { return DWORD{0}; };
        driver.ExpectBox("network protocols were not loaded", IDOK);
        if (box)
            driver.ExpectBox(box, IDOK);
        ASSERT_TRUE(app.InitInstance());
    }
    // The item's state as the user sees it when the popup opens.
    bool Enabled(int popup, UINT id) const
    {
        HMENU m = GetSubMenu(GetMenu(Frame()->m_hWnd), popup);
        SendMessage(Frame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(popup, FALSE));
        return !(GetMenuState(m, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }
    // The documents in the MDI children, by class name, in window order.
    std::vector<std::string> Children() const
    {
        std::vector<std::string> out;
        for (CMDIChildWnd* c : Frame()->MDIChildren())
            if (c->IsWindowVisible() && c->GetActiveDocument())
                out.emplace_back(c->GetActiveDocument()->GetRuntimeClass()->m_lpszClassName);
        return out;
    }
    // File New, choosing the row of the type chooser; answers the types offered.
    std::vector<std::string> FileNew(int row)
    {
        std::vector<std::string> offered;
        driver.Then([&, row] {
            offered = Rows(driver.Control(AFX_IDC_LISTBOX));
            driver.SelectRow(AFX_IDC_LISTBOX, row);
            driver.Click(IDOK);
        });
        Frame()->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        return offered;
    }
};

// ---- network flags and the Bindery command ----

struct BinderyCase {
    const char* name;
    ktwtest::NetWareClient client;
    DWORD flags;
    bool bindery;
};
void PrintTo(const BinderyCase& c, std::ostream* os) { *os << c.name; }

class BinderyTest : public ShellTest, public ::testing::WithParamInterface<BinderyCase> {};

TEST_P(BinderyTest, TheBinderyCommandNeedsTheBinderyLibrary)
{
    ktwtest::InstallNetWareClient(temp, GetParam().client);
    ASSERT_TRUE(app.InitInstance()); // the network runs: no question
    EXPECT_EQ(driver.Transcript().size(), 0u);
    EXPECT_EQ(app.NetworkFlags(), GetParam().flags);
    EXPECT_EQ(Enabled(kSecurityPopup, ID_BINDERY), GetParam().bindery);
    if (GetParam().bindery) {
        std::string caption;
        // Attached to no file server: no groups to show, none that can be made.
        driver.ExpectBox("Cannot create K490 Dialin group.", IDOK);
        driver.ExpectBox("Cannot create K490 Dialout group.", IDOK);
        driver.Then([&] {
            caption = Text(driver.Active());
            EXPECT_EQ(GetParent(driver.Active()), Frame()->m_hWnd);
            driver.Click(IDCANCEL);
        });
        EXPECT_TRUE(driver.Command(Frame()->m_hWnd, ID_BINDERY));
        EXPECT_EQ(caption, "NetWare 3.11 Bindery Services");
    }
    // The network goes down at exit, the libraries with it.
    app.ExitInstance();
    EXPECT_FALSE(MLIsInitialised());
    EXPECT_EQ(g_network.netwareDrv, nullptr);
    EXPECT_EQ(g_network.nwNetApi, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BinderyTest,
    ::testing::Values(BinderyCase{"WithoutTheClient", ktwtest::NetWareClient::None, NETSTART_MSGLIB, false},
                      BinderyCase{"WithTheDriverOnly", ktwtest::NetWareClient::DriverOnly,
                                  NETSTART_MSGLIB | NETSTART_NETWARE_DRV, false},
                      BinderyCase{"WithTheWholeClient", ktwtest::NetWareClient::Full,
                                  NETSTART_MSGLIB | NETSTART_NETWARE_DRV | NETSTART_BINDERY, true}),
    [](const ::testing::TestParamInfo<BinderyCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, WithoutADeviceListTheFrameDisablesTheDeviceCommands)
{
    StartOffline();
    EXPECT_FALSE(Enabled(kSecurityPopup, ID_BINDERY));
    // A user list is active: its window has no device commands.
    FileNew(0);
    ASSERT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc", "CKTWUserListDoc"}));
    EXPECT_FALSE(Enabled(kActionsPopup, ID_DOWNLOAD));
    EXPECT_FALSE(Enabled(kActionsPopup, ID_RESTART));
    EXPECT_FALSE(Enabled(kSecurityPopup, ID_SET_ADMIN_PASSWORD));
    // Save As gets back its plain text.
    HMENU file = GetSubMenu(GetMenu(Frame()->m_hWnd), 0);
    ModifyMenu(file, ID_FILE_SAVE_AS, MF_BYCOMMAND | MF_STRING, ID_FILE_SAVE_AS, "Save a Copy &As...");
    Enabled(0, ID_FILE_SAVE_AS);
    char text[64] = {};
    GetMenuString(file, ID_FILE_SAVE_AS, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Save &As...");
    // Memory is scarce: only a trace line.
    ktw::ClearTraceLog();
    Frame()->SendMessage(WM_COMPACTING, 0x8000, 0);
    EXPECT_EQ(ktw::TraceLog(), (std::vector<std::string>{"OnCompacting notified - memory is scarce!!\n"}));
}

TEST_F(ShellTest, TheHelpCommandsAndPrintSetupAreTheFrameworks)
{
    StartOffline();
    const std::pair<UINT, UINT> help[] = {
        {ID_HELP_INDEX, HELP_INDEX}, {ID_HELP_USING, HELP_HELPONHELP}, {ID_DEFAULT_HELP, HELP_INDEX}};
    for (const auto& [command, cmd] : help) {
        Frame()->SendMessage(WM_COMMAND, command, 0);
        ASSERT_FALSE(app.m_helpCalls.empty());
        EXPECT_EQ(app.m_helpCalls.back().cmd, cmd) << command;
        EXPECT_EQ(app.m_helpCalls.back().file, "K490MF.HLP");
    }
    driver.ExpectPrint(true);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
    EXPECT_EQ(driver.PendingExpectations(), 0u);
}

// ---- the end of the Windows session ----

TEST_F(ShellTest, TheEndOfTheSessionStopsIdleWorkAndShutsTheNetworkDownOnce)
{
    ktwtest::InstallNetWareClient(temp, ktwtest::NetWareClient::Full);
    ASSERT_TRUE(app.InitInstance());
    FileNew(0);
    CDocument* list = Frame()->GetActiveDocument();
    ASSERT_NE(list, nullptr);
    list->SetModifiedFlag();
    EXPECT_TRUE(app.OnIdle(0));

    // A document refuses: nothing changes.
    driver.ExpectBox("Save changes", IDCANCEL);
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYENDSESSION, 0, 0), FALSE);
    EXPECT_TRUE(app.IsIdleEnabled());
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(Children().size(), 2u);

    // Accepted: no idle work until the end comes or is called off.
    driver.ExpectBox("Save changes", IDNO);
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(3));
    Frame()->SendMessage(WM_ENDSESSION, FALSE, 0); // another program refused
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_TRUE(MLIsInitialised());
    EXPECT_EQ(Children().size(), 2u);

    // The session ends: the documents close and the network shuts down.
    driver.ExpectBox("Save changes", IDNO);
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYENDSESSION, 0, 0), TRUE);
    Frame()->SendMessage(WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(MLIsInitialised());
    EXPECT_FALSE(IpxIsInitialised());
    EXPECT_EQ(g_network.nwNetApi, nullptr);
    // Only once: a driver started since is left alone by a second end and by the exit.
    ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
    Frame()->SendMessage(WM_ENDSESSION, TRUE, 0);
    app.ExitInstance();
    EXPECT_TRUE(IpxIsInitialised());
    IpxDriverShutdown();
}

// ---- the command line ----

struct CommandLineCase {
    const char* name;
    const char* line;
    const char* opens; // the document class opened, or null
    const char* box;   // a message shown, or null
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// A document that reads any file: the one the command line can open, now that the
// configuration and user-list documents refuse their files.
class ReadableDocument : public CDocument {
    DECLARE_DYNCREATE(ReadableDocument)
};
IMPLEMENT_DYNCREATE(ReadableDocument, CDocument)

class CommandLineTest : public ShellTest, public ::testing::WithParamInterface<CommandLineCase> {
protected:
    CommandLineTest() : previous_(std::filesystem::current_path())
    {
        // Files named like options, in the current folder, where a bare name is looked for.
        std::filesystem::current_path(temp.Path());
        std::ofstream("-edit.kzu") << "";
        std::ofstream("-x list.cn2") << "cn2";
        std::ofstream("-x list.txt") << "";
        auto* readable = new CMultiDocTemplate(0, RUNTIME_CLASS(ReadableDocument), RUNTIME_CLASS(CMDIChildWnd),
                                               RUNTIME_CLASS(CKTWUserListView));
        readable->m_strDocStrings = "\nText\nText\nText Files (*.txt)\n.txt\n\n";
        app.AddDocTemplate(readable);
    }
    ~CommandLineTest() override { std::filesystem::current_path(previous_); }
    std::filesystem::path previous_;
};

TEST_P(CommandLineTest, OnlyAFileThatOpensCascadesTheWindows)
{
    const CommandLineCase& c = GetParam();
    app.m_lpCmdLine = c.line;
    StartOffline(c.box);
    std::vector<std::string> expected{"CKTWDeviceListDoc"};
    if (c.opens)
        expected.emplace_back(c.opens);
    EXPECT_EQ(Children(), expected);
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    // Cascaded: every child at three quarters of the client area, each 24 units further on.
    RECT client{};
    GetClientRect(Frame()->m_hWndMDIClient, &client);
    std::vector<RECT> rects;
    for (CMDIChildWnd* c : Frame()->MDIChildren()) {
        if (!c->IsWindowVisible())
            continue;
        RECT r{};
        GetWindowRect(c->m_hWnd, &r);
        MapWindowPoints(nullptr, Frame()->m_hWndMDIClient, reinterpret_cast<POINT*>(&r), 2);
        rects.push_back(r);
    }
    bool cascaded = rects.size() == 2 && rects[1].left - rects[0].left == 24 &&
                    rects[0].right - rects[0].left == client.right * 3 / 4;
    EXPECT_EQ(cascaded, c.opens != nullptr);
    // The device list keeps its title.
    EXPECT_EQ(CKTWDeviceListDoc::Current()->GetTitle(), "Device List");
    // A refused file is left as it was.
    std::ifstream cn2("-x list.cn2", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cn2), {}), "cn2");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(CommandLineCase{"Empty", "", nullptr, nullptr},
                      CommandLineCase{"DashE", "-e", nullptr, nullptr},
                      CommandLineCase{"SlashCapitalE", "/E", nullptr, nullptr},
                      CommandLineCase{"AFileNamedLikeTheESwitch", "-edit.kzu", nullptr, nullptr},
                      CommandLineCase{"AReadableFile", "-x list.txt", "ReadableDocument", nullptr},
                      CommandLineCase{"AFileThatIsNoConfiguration", "-x list.cn2", nullptr, "contains invalid data."},
                      CommandLineCase{"AMissingFile", "-x", nullptr, "-x"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// ---- document templates, dropped files and the shell ----

TEST_F(ShellTest, FileNewOffersUserListsAndBothConfigurationsNeverTheDeviceList)
{
    StartOffline();
    // Registered in order, each a device template without a device.
    const struct {
        const char* strings;
        WORD kind;
    } expected[] = {
        {"\nUser List\nUser List\nUser Lists (*.kzu)\n.kzu\nUsrLstFileType\nUSRLST File Type", 1},
        {"\nK490-001 Configuration\nK490-001 Configuration\nK490-001 Configuration (*.cn1)\n.cn1\nK490_001ConfigID\n"
         "K490-001 Config File Type",
         2},
        {"\nK490-002 Configuration\nK490-002 Configuration\nK490-002 Configuration (*.cn2)\n.cn2\nK490_002ConfigID\n"
         "K490-002 Config File Type",
         1},
    };
    std::size_t n = 0;
    for (POSITION pos = app.GetFirstDocTemplatePosition(); pos; ++n) {
        auto* t = dynamic_cast<CDeviceTemplate*>(app.GetNextDocTemplate(pos));
        ASSERT_NE(t, nullptr);
        ASSERT_LT(n, std::size(expected));
        EXPECT_EQ(t->m_strDocStrings, expected[n].strings);
        EXPECT_EQ(t->GetKind(), expected[n].kind);
        EXPECT_EQ(t->GetDevice(), nullptr);
    }
    EXPECT_EQ(n, 3u);

    EXPECT_EQ(FileNew(1), (std::vector<std::string>{"User List", "K490-001 Configuration", "K490-002 Configuration"}));
    EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc", "CQD2ConfigDocument"}));
    EXPECT_EQ(Frame()->GetActiveDocument()->GetDocTemplate()->m_nIDResource, IDR_K490_001_CONFIG);
}

TEST_F(ShellTest, DroppedFilesReachTheirDocumentsAndTheShellKnowsTheFileTypes)
{
    StartOffline();
    EXPECT_TRUE(app.m_bShellOpen);
    const struct {
        const char* ext;
        const char* type;
        const char* name;
    } types[] = {{".kzu", "UsrLstFileType", "USRLST File Type"},
                 {".cn1", "K490_001ConfigID", "K490-001 Config File Type"},
                 {".cn2", "K490_002ConfigID", "K490-002 Config File Type"}};
    for (const auto& t : types) {
        char value[128] = {};
        LONG size = sizeof value;
        ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, t.ext, value, &size), ERROR_SUCCESS) << t.ext;
        EXPECT_STREQ(value, t.type);
        size = sizeof value;
        ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, t.type, value, &size), ERROR_SUCCESS);
        EXPECT_STREQ(value, t.name);
        size = sizeof value;
        ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, (std::string(t.type) + "\\shell\\open\\command").c_str(), value,
                                &size),
                  ERROR_SUCCESS);
        EXPECT_STREQ(value, "K490MF.EXE %1");
    }
    char none[16] = {};
    LONG size = sizeof none;
    EXPECT_NE(RegQueryValue(HKEY_CLASSES_ROOT, "Device List", none, &size), ERROR_SUCCESS);

    // Each dropped file goes to the document of its kind: the configuration finds no
    // configuration in it, the user list does not read its files yet.
    std::ofstream(temp.File("branch.cn1")) << "cn1";
    std::ofstream(temp.File("users.kzu")) << "kzu";
    driver.ExpectBox(ktw::DosPathFromHost(temp.File("branch.cn1")) + ".\n\nThe configuration or userlist being parsed "
                     "contains invalid data.",
                     IDOK);
    driver.ExpectBox("does not read User List files.", IDOK);
    ASSERT_TRUE(ktw::DropFiles(Frame()->m_hWnd, {ktw::DosPathFromHost(temp.File("branch.cn1")),
                                                  ktw::DosPathFromHost(temp.File("users.kzu"))}));
    driver.Drain();
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc"}));
    EXPECT_EQ(FileBytes(temp.File("branch.cn1")), "cn1");
    EXPECT_EQ(FileBytes(temp.File("users.kzu")), "kzu");
}

// The user-list document cannot read or write its files yet: opening one of the user's files
// opens nothing, and no save writes over it.
TEST_F(ShellTest, UserListFilesAreRefusedAndKeepTheirBytes)
{
    StartOffline();
    driver.SetPreTranslate([this](MSG& m) { return app.PreTranslateMessage(&m) != FALSE; });
    const struct {
        const char* fixture; // under tests/msglib/fixtures
        const char* file;
        const char* kind;
        int newRow; // in File New's chooser
    } files[] = {
        {"text/users_v3.txt", "users.kzu", "User List", 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string host = temp.File(f.file);
        std::filesystem::copy_file(std::string(KTW_SOURCE_DIR) + "/tests/msglib/fixtures/" + f.fixture, host);
        const std::string bytes = FileBytes(host);
        ASSERT_FALSE(bytes.empty());
        const std::string dos = ktw::DosPathFromHost(host);
        const std::string kind = f.kind;

        // File Open: a message names the file and its kind; no window opens.
        driver.ExpectOpen(dos);
        driver.ExpectBox(dos + " cannot be opened: this version of K490 Management Facility does not read " + kind +
                             " files.",
                         IDOK);
        EXPECT_TRUE(driver.Command(Frame()->m_hWnd, ID_FILE_OPEN));
        EXPECT_EQ(driver.PendingExpectations(), 0u);
        EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc"}));

        // A new document of the kind: Ctrl+S, Save As and a save under the file's name are
        // each refused, before any file name is asked.
        FileNew(f.newRow);
        ASSERT_EQ(Children().size(), 2u);
        CDocument* doc = Frame()->GetActiveDocument();
        const std::string refused =
            " cannot be saved: this version of K490 Management Facility does not write " + kind + " files.";
        driver.ExpectBox(std::string(doc->GetTitle()) + refused, IDOK);
        EXPECT_TRUE(driver.Key('S', false, true));
        driver.ExpectBox(std::string(doc->GetTitle()) + refused, IDOK);
        EXPECT_TRUE(driver.Command(Frame()->m_hWnd, ID_FILE_SAVE_AS));
        driver.ExpectBox(dos + refused, IDOK);
        EXPECT_FALSE(doc->DoSave(dos.c_str()));
        EXPECT_EQ(driver.PendingExpectations(), 0u);
        EXPECT_EQ(FileBytes(host), bytes);
        doc->OnCloseDocument();
    }
    // Nothing but the boxes: no file dialog for a save.
    for (const ktw::ModalRecord& r : driver.Transcript())
        EXPECT_NE(r.request.kind, ktw::ModalKind::Save);
}

// A configuration file opens in its window from File Open and is saved back under its name
// with the same bytes; the refusals of the user lists are not theirs. The files go through
// the Message Library, so the network runs.
TEST_F(ShellTest, ConfigurationFilesOpenAndSaveUnderTheirName)
{
    ASSERT_TRUE(app.InitInstance());
    driver.SetPreTranslate([this](MSG& m) { return app.PreTranslateMessage(&m) != FALSE; });
    const std::string host = temp.File("branch.cn2");
    std::filesystem::copy_file(std::string(KTW_SOURCE_DIR) + "/tests/msglib/fixtures/cfg/default-200.txt", host);
    const std::string bytes = FileBytes(host);
    driver.ExpectOpen(ktw::DosPathFromHost(host));
    EXPECT_TRUE(driver.Command(Frame()->m_hWnd, ID_FILE_OPEN));
    EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc", "CQD2ConfigDocument"}));
    EXPECT_EQ(driver.PendingExpectations(), 0u);
    std::filesystem::remove(host);
    EXPECT_TRUE(driver.Key('S', false, true)); // File Save: the file's own name, no dialog
    EXPECT_EQ(FileBytes(host), bytes);
    for (const ktw::ModalRecord& r : driver.Transcript())
        EXPECT_NE(r.request.kind, ktw::ModalKind::Save);
}

// ---- preferences, settings and what start-up keeps ----

TEST_F(ShellTest, ThePreferencesAreTheHiddenDocumentOfTheIniFile)
{
    StartOffline();
    EXPECT_EQ(std::string(app.m_pszProfileName), app.IniPath());
    EXPECT_EQ(std::string(app.GetDataPath()), ktw::DosPathFromHost(temp.Path()) + "\\");
    CPreferencesDocument* prefs = app.GetPreferencesDoc();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(std::string(prefs->GetPathName()), app.IniPath());
    EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc"})); // not shown
    EXPECT_EQ(app.RecentFiles().size(), 0u);

    // The Preferences command (its menu item is gone) shows the window; closing it keeps the
    // document, and the command makes a new window for it.
    for (int round = 0; round < 2; ++round) {
        Frame()->SendMessage(WM_COMMAND, ID_PREFERENCES, 0);
        EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc", "CPreferencesDocument"}));
        EXPECT_EQ(Frame()->GetActiveDocument(), prefs);
        Frame()->MDIGetActive()->SendMessage(WM_CLOSE);
        EXPECT_EQ(Children(), (std::vector<std::string>{"CKTWDeviceListDoc"}));
        EXPECT_EQ(app.GetPreferencesDoc(), prefs);
    }
}

TEST_F(ShellTest, UserListSettingsComeFromTheIniFileAndGoBackAtExit)
{
    std::ofstream(temp.File("VornK490.INI"), std::ios::app) << "[KTW UserList]\r\ndataPath=C:\\USERS\r\n";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "KorvaTarnwick\\options\\UserList\\lastMetaUser", &key), ERROR_SUCCESS);
    RegSetValue(key, nullptr, REG_SZ, "41", 2);
    RegCloseKey(key);
    StartOffline();
    CUserListSettings* settings = app.GetUserListSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(std::string(settings->GetDataPath()), "C:\\USERS");
    EXPECT_EQ(settings->GetGeneratedUserNumber(), 41);
    EXPECT_EQ(std::string(settings->GetDefaultUserTemplate()), "<default>= /di /max=60");
    EXPECT_EQ(settings->GetClipboardFormat(), RegisterClipboardFormat("KTW3UserList"));
    app.ExitInstance();
    EXPECT_NE(temp.Read("VornK490.INI").find("[KTW UserList]\r\ndataPath=C:\\USERS\r\n<default>= /di /max=60\r\n"),
              std::string::npos)
        << temp.Read("VornK490.INI");
    char value[16] = {};
    LONG size = sizeof value;
    RegQueryValue(HKEY_CLASSES_ROOT, "KorvaTarnwick\\options\\UserList\\lastMetaUser", value, &size);
    EXPECT_STREQ(value, "41");
}

TEST(ConsoleProgram, TheGridEventsAreRegisteredAsTheApplicationIsMade)
{
    CKTWApp app;
    const std::pair<const char*, UINT> events[] = {
        {"BLOCKSELECTED", VBN_BLOCKSELECTED}, {"SELCHANGE", VBN_SELCHANGE},   {"CLICK", VBN_CLICK},
        {"DBLCLICK", VBN_DBLCLICK},           {"KEYPRESS", VBN_KEYPRESS},     {"MOUSEUP", VBN_MOUSEUP},
        {"KEYUP", VBN_KEYUP},                 {"COLWIDTHCHANGE", VBN_COLWIDTHCHANGE}, {"QUERYDATA", VBN_QUERYDATA},
    };
    for (const auto& [name, atom] : events) {
        EXPECT_NE(atom, 0u) << name;
        EXPECT_EQ(GlobalFindAtom(name), atom) << name;
    }
}

} // namespace
