// What the idle console costs against the routers of sim/routers.json: the process's CPU
// time over 20 s of the console's own loop (its idle pass polls the device and network
// tables), as a ratio against the miniature console of the framework (a bare application
// whose idle pass serves 5 + 5 packets on 15 + 15 listeners) in the same run. Target: at
// most 1.5.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/consoleapp.h"
#include "msglib/ipxdrv.h"
#include "platform/ui/framework/framework.h"
#include "tests/sim/simproc.h"

namespace {

constexpr DWORD kRunMs = 20000;
constexpr int kListens = 15;

double CpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

ktw::sim::SimProcess& Routers()
{
    static std::unique_ptr<ktw::sim::SimProcess> sim = [] {
        ktw::sim::SimOptions o;
        o.routers = {R"({"name": "HEADOFFICE", "type": "K490-002", "sap_interval": 30})",
                     R"({"name": "BRANCH-1", "type": "K490-011", "sap_interval": 30})",
                     R"({"name": "BRANCH-2", "type": "K490-012", "sap_interval": 30})",
                     R"({"name": "LEGACY", "type": "0x01CB", "sap_interval": 30})"};
        auto s = std::make_unique<ktw::sim::SimProcess>(o);
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(s->SegmentPort()).c_str(), 1);
        return s;
    }();
    return *sim;
}

// The 20 s end at the timer: what the program does on its way out (saving settings, shutting
// the network down) is not idle work.
double g_cpuAtEnd = 0;
std::chrono::steady_clock::time_point g_wallAtEnd;
void EndRun(HWND, UINT, UINT_PTR, DWORD)
{
    g_cpuAtEnd = CpuSeconds();
    g_wallAtEnd = std::chrono::steady_clock::now();
    PostQuitMessage(0);
}

// Runs the application's loop for 20 s; answers its CPU share in percent.
double Measure(CWinApp& app)
{
    SetTimer(nullptr, 0, kRunMs, EndRun);
    auto wall0 = std::chrono::steady_clock::now();
    double cpu0 = CpuSeconds();
    app.Run();
    double cpu = g_cpuAtEnd - cpu0;
    double wall = std::chrono::duration<double>(g_wallAtEnd - wall0).count();
    return 100.0 * cpu / wall;
}

u32 Ignore(u32, IPX_REQUEST_BLOCK*) { return 0; }
u8 g_buffers[2 * kListens][IPX_MAX_DATA];

class Miniature : public CWinApp {
public:
    Miniature() : CWinApp("Miniature") {}
    BOOL OnIdle(LONG count) override
    {
        if (count == 0)
            CWinApp::OnIdle(0);
        IPXRelinquishControl();
        IpxPoll(5);
        IpxPoll(5);
        return TRUE;
    }
    int ExitInstance() override
    {
        IpxDriverShutdown();
        return CWinApp::ExitInstance();
    }
};

double g_miniature = 0;

void BM_MiniatureConsoleIdle(benchmark::State& state)
{
    Routers();
    for (auto _ : state) {
        ktw::ResetWindowSystem();
        Miniature app;
        auto* frame = new CMDIFrameWnd;
        ktw::AddString(nullptr, 1, "Miniature");
        frame->LoadFrame(1, WS_OVERLAPPEDWINDOW);
        app.m_pMainWnd = frame;
        IpxDriverInit(4, 3, 0, 16, 8, 120);
        for (int i = 0; i < 2 * kListens; ++i)
            IpxListen(4, i < kListens ? 0x452 : 0x453, g_buffers[i], IPX_MAX_DATA, Ignore, 5, 1, nullptr);
        g_miniature = Measure(app);
        if (frame->m_hWnd)
            frame->DestroyWindow();
    }
    state.counters["cpu_percent"] = g_miniature;
}

void BM_ConsoleIdle(benchmark::State& state)
{
    Routers();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "k490-console-idle";
    fs::create_directories(dir);
    std::ofstream(dir / "VornK490.INI", std::ios::binary) << "[Devices]\r\nVornK490-002=0x056A\r\n";
    ::setenv("VornK490", dir.string().c_str(), 1);
    double pct = 0;
    for (auto _ : state) {
        ktw::ResetWindowSystem();
        CKTWApp app;
        if (!app.InitInstance()) {
            state.SkipWithError("the console did not start");
            return;
        }
        pct = Measure(app);
        if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd)
            app.m_pMainWnd->DestroyWindow();
    }
    state.counters["cpu_percent"] = pct;
    state.counters["ratio_to_miniature"] = g_miniature > 0 ? pct / g_miniature : 0; // target: at most 1.5
}

} // namespace

BENCHMARK(BM_MiniatureConsoleIdle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ConsoleIdle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
