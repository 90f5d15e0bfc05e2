// The console started again and again against 1,000 generated routers of the maker's four
// types (those its INI file names) that answer 0.5 ms apart and do not advertise: its start-up (the view's queries of the maker's four types and
// of all types) must list every one, since a router missed is not heard again. Each iteration
// is one start of the console as its program runs it (under the renderer when QT_QPA_PLATFORM
// or a display is set), its own loop and wait, until the 1,000th row or 10 s.
//
// Counters: min_rows and max_rows over the start-ups, short_starts (those that listed fewer
// than 1,000), discarded (SAP datagrams the IPX layer discarded for want of a listen, in all;
// each router answers twice, to its type's query and to the one of all types) and ms_to_all
// (start to the 1,000th row, mean of the complete start-ups). KTW_BENCH_STARTS (20) sets the
// number of start-ups; with 1, each run of the benchmark is a process's first start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/consoleapp.h"
#include "devicelist/devicelistdoc.h"
#include "devicelist/devicelistview.h"
#include "platform/ipx/ipx.h"
#include "platform/ui/qt/program.h"
#include "tests/sim/simproc.h"

namespace {

constexpr int kRouters = 1000;
constexpr UINT kLimitMs = 10000;

int Starts()
{
    const char* env = std::getenv("KTW_BENCH_STARTS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 20;
}

using Clock = std::chrono::steady_clock;

ktw::sim::SimProcess& Fleet()
{
    static std::unique_ptr<ktw::sim::SimProcess> sim = [] {
        ktw::sim::SimOptions o;
        o.answerTimeoutMs = 180000; // making 1,000 routers takes seconds on a busy machine
        auto s = std::make_unique<ktw::sim::SimProcess>(o);
        s->CommandList("generate {\"count\": " + std::to_string(kRouters) +
                       ", \"types\": [\"K490-001\", \"K490-002\", \"K490-011\", \"K490-012\"],"
                       " \"sap_interval\": 0, \"spread_ms\": 0.5}");
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(s->SegmentPort()).c_str(), 1);
        return s;
    }();
    return *sim;
}

int DeviceRows()
{
    CKTWDeviceListDoc* doc = CKTWDeviceListDoc::Current();
    CKTWDeviceListView* view = doc ? doc->GetView() : nullptr;
    if (!view || !view->Devices()) {
        return 0;
    }
    return static_cast<int>(SendMessage(view->Devices()->ListBox(), LB_GETCOUNT, 0, 0));
}

int g_rows = 0;
unsigned g_discarded = 0; // by the station the console's exit ends: read before it
Clock::time_point g_start, g_all;

// The console, looking at its device list after each idle pass (a timer would be a message
// and so change how the console runs); the run ends at the 1,000th row or the limit.
class WatchedConsole : public CKTWApp {
public:
    BOOL OnIdle(LONG count) override
    {
        BOOL more = CKTWApp::OnIdle(count);
        g_rows = DeviceRows();
        const bool all = g_rows >= kRouters;
        if (all) {
            g_all = Clock::now();
        }
        if (!quitting_ && (all || Clock::now() - g_start > std::chrono::milliseconds(kLimitMs))) {
            g_discarded = ktw::ipx::DiscardedCount(0, htons(0x452));
            quitting_ = true;
            PostQuitMessage(0);
        }
        return more;
    }

private:
    bool quitting_ = false;
};

void BM_ConsoleStartUpListsTheFleet(benchmark::State& state)
{
    Fleet();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "k490-console-fleet";
    fs::create_directories(dir);
    std::ofstream(dir / "VornK490.INI", std::ios::binary)
        << "[Devices]\r\nFile Server=0x0004\r\nVornK490-001=0x056B\r\nVornK490-002=0x056A\r\n"
           "VornK490-011=0x0751\r\nVornK490-012=0x0752\r\n";
    ::setenv("VornK490", dir.string().c_str(), 1);
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    int minRows = kRouters, maxRows = 0, shortStarts = 0, complete = 0;
    double msToAll = 0;
    unsigned discarded = 0;
    for (auto _ : state) {
        int argc = 1;
        char name[] = "K490MF";
        char* argv[] = { name, nullptr };
        ktw::ResetWindowSystem();
        if (display) {
            ktw::qt::StartRenderer(argc, argv);
        }
        {
            WatchedConsole app;
            g_rows = 0;
            g_start = Clock::now();
            if (!app.InitInstance()) {
                state.SkipWithError("the console did not start");
                break;
            }
            app.Run();
            discarded += g_discarded;
            if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd) {
                app.m_pMainWnd->DestroyWindow();
            }
        }
        if (display) {
            ktw::qt::StopRenderer();
        }
        minRows = std::min(minRows, g_rows);
        maxRows = std::max(maxRows, g_rows);
        if (g_rows < kRouters) {
            ++shortStarts;
            std::fprintf(stderr, "a start-up listed %d routers\n", g_rows);
        } else {
            ++complete;
            msToAll += std::chrono::duration<double, std::milli>(g_all - g_start).count();
        }
    }
    state.counters["min_rows"] = minRows;
    state.counters["max_rows"] = maxRows;
    state.counters["short_starts"] = shortStarts;
    state.counters["discarded"] = discarded;
    state.counters["ms_to_all"] = complete ? msToAll / complete : 0;
}
BENCHMARK(BM_ConsoleStartUpListsTheFleet)->Iterations(Starts())->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
