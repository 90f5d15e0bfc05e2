// The console's main window with its device list filled from the simulated routers of
// sim/routers.json, rendered offscreen to a PNG.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QAbstractItemView>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>

#include "app/consoleapp.h"
#include "app/resourcestatus.h"
#include "bindery/binderydlg.h"
#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/testdriver.h"
#include "platform/ui/qt/renderer.h"
#include "platform/win/dospath.h"
#include "platform/win/system.h"
#include "platform/win/ticks.h"
#include "tests/platform/win/tempdir.h"
#include "tests/sim/simproc.h"
#include "tests/support/wait.h"

// Fontconfig keeps its caches until exit, under Qt's font database.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

int g_argc = 1;
char g_arg0[] = "app_render_tests";
char* g_argv[] = {g_arg0, nullptr};

// The console under the renderer against simulated routers, its INI naming the maker's four
// device types, its main window at 900 x 520; the device list filled by discovery.
class DeviceListRender : public ::testing::Test {
protected:
    DeviceListRender()
    {
        if (!QApplication::instance())
            new QApplication(g_argc, g_argv);
        setenv("VornK490", ktw::DosPathFromHost(config.Path()).c_str(), 1);
        std::ofstream(config.Path() + "/VornK490.INI", std::ios::binary)
            << "[Devices]\r\nVornK490-001=0x056B\r\nVornK490-002=0x056A\r\nVornK490-011=0x0751\r\n"
               "VornK490-012=0x0752\r\n";
    }
    ~DeviceListRender() override
    {
        if (app) {
            app->CloseAllDocuments(TRUE);
            if (app->m_pMainWnd)
                app->m_pMainWnd->DestroyWindow();
            app->ExitInstance();
            ktw::qt::StopRenderer();
            app.reset();
        }
        driver.reset();
        sim.reset();
        unsetenv("VornK490");
        unsetenv("KTW_IPX_SEGMENT_PORT");
    }
    // Starts the routers and the console; answers the device list box once it has rows rows.
    HWND Start(std::vector<std::string> routers, LRESULT rows)
    {
        ktw::sim::SimOptions o;
        o.routers = std::move(routers);
        sim = std::make_unique<ktw::sim::SimProcess>(o);
        setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
        driver = std::make_unique<ktw::TestDriver>([](const std::string& m) { ADD_FAILURE() << m; });
        ktw::ClearTestClock();
        ktw::qt::StartRenderer(g_argc, g_argv);
        app = std::make_unique<CKTWApp>();
        if (!app->InitInstance()) {
            ADD_FAILURE() << "the console did not start";
            return nullptr;
        }
        MoveWindow(app->m_pMainWnd->m_hWnd, 0, 0, 900, 520, TRUE);
        view = CKTWDeviceListDoc::Current()->GetView();
        HWND devices = GetDlgItem(view->m_hWnd, IDC_DEVICE_LIST);
        ktwtest::WaitUntil([&] { return SendMessage(devices, LB_GETCOUNT, 0, 0) >= rows; }, std::chrono::seconds(15),
                           [&] { app->OnIdle(0); });
        EXPECT_EQ(SendMessage(devices, LB_GETCOUNT, 0, 0), rows);
        return devices;
    }
    // Lets the renderer catch up.
    void Settle()
    {
        QApplication::processEvents();
        driver->Drain();
        QApplication::processEvents();
    }
    // Lets the renderer catch up, then saves the main window.
    void Save(const std::string& png)
    {
        Settle();
        ASSERT_TRUE(ktw::qt::SavePng(app->m_pMainWnd->m_hWnd, png));
        EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
    }
    static QAbstractItemView* Shown(HWND list) { return qobject_cast<QAbstractItemView*>(ktw::qt::WidgetOf(list)); }
    // Where a list's columns start in the main window: the left of its first row as shown.
    static int ColumnsAt(HWND list)
    {
        QAbstractItemView* v = Shown(list);
        QRect row = v->visualRect(v->model()->index(0, 0));
        return v->viewport()->mapTo(v->window(), row.topLeft()).x();
    }
    // Scrolls the device list as its scroll bar does, fully right and back: at every position the
    // header takes the rows' position and its columns stand over theirs as at the left edge, and
    // each list shows the core's position. Fully right, the main window goes to png.
    void ExpectHeaderOverRows(HWND devices, const std::string& png)
    {
        HWND header = GetDlgItem(view->m_hWnd, IDC_DEVICE_HEADER);
        Settle();
        const int offset = ColumnsAt(devices) - ColumnsAt(header);
        const int range = ktw::ListHorizontalRange(devices);
        const int step = ktw::FontBaseUnits(reinterpret_cast<HFONT>(SendMessage(devices, WM_GETFONT, 0, 0))).cx;
        ASSERT_GT(range, step * 9);
        struct Step {
            const char* what;
            WPARAM code;
            int position; // of the rows afterwards
        };
        const Step steps[] = {
            {"line right", SB_LINEDOWN, step},
            {"page right", SB_PAGEDOWN, step * 9},
            {"thumb", MAKEWPARAM(SB_THUMBPOSITION, 100), 100},
            {"fully right", SB_BOTTOM, range},
            {"line right at the end", SB_LINEDOWN, range},
            {"line left from the end", SB_LINEUP, range - step},
            {"thumb past the end", MAKEWPARAM(SB_THUMBPOSITION, range + 50), range},
            {"left edge", SB_TOP, 0},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            SendMessage(devices, WM_HSCROLL, s.code, 0);
            Settle();
            EXPECT_EQ(GetScrollPos(devices, SB_HORZ), s.position);
            EXPECT_EQ(GetScrollPos(header, SB_HORZ), s.position);
            EXPECT_EQ(Shown(devices)->horizontalScrollBar()->value(), s.position);
            EXPECT_EQ(Shown(header)->horizontalScrollBar()->value(), s.position);
            EXPECT_EQ(ColumnsAt(devices) - ColumnsAt(header), offset);
            if (s.code == SB_BOTTOM)
                Save(png);
        }
        // Refresh Device List empties the rows: both lists start again at their left edge.
        SendMessage(devices, WM_HSCROLL, SB_BOTTOM, 0);
        app->m_pMainWnd->SendMessage(WM_COMMAND, ID_OPTIONS_REFRESH, 0);
        Settle();
        EXPECT_EQ(GetScrollPos(devices, SB_HORZ), 0);
        EXPECT_EQ(GetScrollPos(header, SB_HORZ), 0);
    }

    ktwtest::TempConfig config;
    std::unique_ptr<ktw::sim::SimProcess> sim;
    std::unique_ptr<ktw::TestDriver> driver;
    std::unique_ptr<CKTWApp> app;
    CKTWDeviceListView* view = nullptr;
};

TEST_F(DeviceListRender, MainWindowWithTheDeviceList)
{
    HWND devices = Start({R"({"name": "HEADOFFICE", "type": "K490-002", "sap_interval": 30})",
                          R"({"name": "BRANCH-1", "type": "K490-011", "sap_interval": 30})",
                          R"({"name": "BRANCH-2", "type": "K490-012", "sap_interval": 30})",
                          R"({"name": "LEGACY", "type": "0x01CB", "sap_interval": 30})"},
                         3);
    ASSERT_NE(devices, nullptr);
    SendMessage(devices, LB_SETSEL, TRUE, 0);
    const std::string png = KTW_BINARY_DIR "/console-main-window.png";
    Save(png);
    QImage image(QString::fromStdString(png));
    EXPECT_GE(image.width(), 800);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
    // The toolbar's 13 buttons each show an image of their own.
    std::vector<QImage> images;
    HWND toolbar = GetDlgItem(app->m_pMainWnd->m_hWnd, 59392);
    for (HWND b = GetWindow(toolbar, GW_CHILD); b; b = GetWindow(b, GW_HWNDNEXT)) {
        auto* button = qobject_cast<QPushButton*>(ktw::qt::WidgetOf(b));
        ASSERT_NE(button, nullptr);
        QImage shown = button->icon().pixmap(16, 15).toImage();
        EXPECT_FALSE(shown.isNull());
        for (const QImage& other : images)
            EXPECT_NE(shown, other);
        images.push_back(shown);
    }
    EXPECT_EQ(images.size(), 13u);
}

// A router whose name holds tabs, then the list of three rows scrolled right and back: the
// header's columns stand over the rows' columns.
TEST_F(DeviceListRender, DeviceListScrolledFullyRight)
{
    HWND devices = Start({R"({"name": "HEADOFFICE", "type": "K490-002", "sap_interval": 30})",
                          R"({"name": "BRANCH-1", "type": "K490-011", "sap_interval": 30})",
                          R"({"name": "TAB\tNAME\tDown", "type": "K490-012", "sap_interval": 30})"},
                         3);
    ASSERT_NE(devices, nullptr);
    // The name with tabs in it shows its marks, in the name column.
    Save(KTW_BINARY_DIR "/console-device-list-names.png");
    EXPECT_FALSE(Shown(devices)->verticalScrollBar()->isVisible());
    ExpectHeaderOverRows(devices, KTW_BINARY_DIR "/console-device-list-right.png");
}

// A list with more rows than it shows, so with its vertical scroll bar (its rows are narrower
// than the header): scrolled right and back, the header's columns stand over the rows'.
TEST_F(DeviceListRender, FullDeviceListScrolledFullyRight)
{
    // Their answers spaced 20 ms apart: all at once, a burst of 24 outruns the device table's
    // receive buffers, and the routers it loses come back only with the next round, 30 s on.
    std::vector<std::string> routers;
    for (int i = 10; i < 34; ++i)
        routers.push_back("{\"name\": \"BRANCH-" + std::to_string(i) + "\", \"type\": \"K490-011\", \"sap_interval\": 30, "
                          "\"answer_delay_ms\": " + std::to_string((i - 10) * 20) + "}");
    HWND devices = Start(routers, 24);
    ASSERT_NE(devices, nullptr);
    Settle();
    ASSERT_TRUE(Shown(devices)->verticalScrollBar()->isVisible());
    ExpectHeaderOverRows(devices, KTW_BINARY_DIR "/console-device-list-full-right.png");
}

// The resource monitor opened by short resources, the About box and the bindery editor, each
// as a picture.
TEST(ConsoleRender, ResourceMonitorAndAboutBox)
{
    if (!QApplication::instance())
        new QApplication(g_argc, g_argv);
    ktwtest::TempConfig config;
    setenv("VornK490", ktw::DosPathFromHost(config.Path()).c_str(), 1);
    ktw::SetResourceProbe([] { return 12u; });
    CKTWApp::StartNetwork = [] { return DWORD{0}; };
    {
        // The driver comes after the renderer so that its scripted boxes answer.
        ktw::qt::StartRenderer(g_argc, g_argv);
        ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
        CKTWApp app;
        driver.ExpectBox("network protocols were not loaded", IDOK);
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.ResourceMonitor(), nullptr);
        QApplication::processEvents();
        driver.Drain();
        QApplication::processEvents();
        const std::string monitor = KTW_BINARY_DIR "/console-resource-monitor.png";
        EXPECT_TRUE(ktw::qt::SavePng(app.ResourceMonitor()->m_hWnd, monitor));
        EXPECT_FALSE(QImage(QString::fromStdString(monitor)).isNull());
        const std::string about = KTW_BINARY_DIR "/console-about-box.png";
        driver.Then([&] {
            QApplication::processEvents();
            EXPECT_TRUE(ktw::qt::SavePng(driver.Active(), about));
            driver.Click(IDOK);
        });
        app.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
        EXPECT_FALSE(QImage(QString::fromStdString(about)).isNull());
        // The bindery editor's dialog, as the Bindery command opens it.
        const std::string bindery = KTW_BINARY_DIR "/console-bindery.png";
        // Attached to no file server: no groups to show, none that can be made.
        driver.ExpectBox("Cannot create K490 Dialin group.", IDOK);
        driver.ExpectBox("Cannot create K490 Dialout group.", IDOK);
        driver.Then([&] {
            QApplication::processEvents();
            EXPECT_TRUE(ktw::qt::SavePng(driver.Active(), bindery));
            driver.Click(IDCANCEL);
        });
        CBinderyDialog(app.m_pMainWnd).DoModal();
        EXPECT_FALSE(QImage(QString::fromStdString(bindery)).isNull());
        app.CloseAllDocuments(TRUE);
        if (app.m_pMainWnd)
            app.m_pMainWnd->DestroyWindow();
        app.ExitInstance();
        ktw::qt::StopRenderer();
    }
    ktw::SetResourceProbe({});
    CKTWApp::StartNetwork = InitNetworkAndBindery;
    unsetenv("VornK490");
}

} // namespace
