// What an idle console costs: the program's loop (a framework application whose idle pass
// gives the IPX library control and serves up to 5 + 5 packets, as the console's does) with
// msglib's listeners (15 on the SAP socket, 15 on the RIP socket) while 50 simulated routers
// advertise every 5 s, for 20 s; and a synchronous get whose reply a router delays by 3 s.
// The measure is the process's user + system time as a share of the wall time; the peer is
// the same work with the old waits (1 ms between idle passes, a relinquish loop polling each
// millisecond for the reply).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "msglib/ipxdrv.h"
#include "msglib/snmp.h"
#include "platform/ui/framework/framework.h"
#include "tests/sim/simproc.h"

namespace {

constexpr DWORD kIdleRunMs = 20000;
constexpr int kRouters = 50;
constexpr int kListens = 15;

double CpuSeconds()
{
    rusage r {};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

long g_heard = 0;
u32 Heard(u32, IPX_REQUEST_BLOCK*) // the device and network tables' part
{
    ++g_heard;
    return 0;
}

u8 g_buffers[2 * kListens][IPX_MAX_DATA];

// The routers, the driver and the listeners, for the whole run.
struct Network {
    std::unique_ptr<ktw::sim::SimProcess> sim;
    ML_ADDRESS router {};
    bool ok = false;
    Network()
    {
        ktw::sim::SimOptions o;
        for (int i = 0; i < kRouters; ++i) {
            o.routers.push_back(R"({"name": "R)" + std::to_string(i + 1) + R"(", "type": "K490-002", "sap_interval": 5})");
        }
        sim = std::make_unique<ktw::sim::SimProcess>(o);
        ktw::ipx::Settings s;
        s.segmentPort = static_cast<WORD>(sim->SegmentPort());
        ktw::ipx::SetStationSettings(&s);
        ok = IpxDriverInit(4, 3, 0, 40, 5, 120) == 0;
        ktw::ipx::SetStationSettings(nullptr);
        for (int i = 0; ok && i < 2 * kListens; ++i) {
            ok = IpxListen(4, i < kListens ? ML_SOCKET_SAP : ML_SOCKET_RIP, g_buffers[i], IPX_MAX_DATA, Heard, 3, 1,
                           nullptr) == 0;
        }
        const auto& r = sim->StartRouters()[0];
        router = ML_ADDRESS { 4, {}, {}, ML_SOCKET_SNMP, nullptr, 0, r.serverType };
        std::memcpy(router.network, r.network.data(), 4);
        std::memcpy(router.node, r.node.data(), 6);
    }
    ~Network()
    {
        IpxDriverShutdown();
        sim.reset();
    }
};

Network& Net()
{
    static Network n;
    return n;
}

class IdleConsole : public CWinApp {
public:
    IdleConsole() : CWinApp("Idle Console") {}
    BOOL OnIdle(LONG count) override
    {
        if (count == 0) {
            CWinApp::OnIdle(0);
        }
        IPXRelinquishControl();
        IpxPoll(5);
        IpxPoll(5);
        ++passes;
        return TRUE;
    }
    long passes = 0;
};

void EndRun(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

// One 20 s run of the program's loop; answers the CPU share in percent.
double IdleRun(bool oldWaits, long* passes)
{
    ktw::ResetWindowSystem();
    IdleConsole app;
    auto* frame = new CMDIFrameWnd;
    ktw::AddString(nullptr, 1, "Idle Console");
    frame->LoadFrame(1, WS_OVERLAPPEDWINDOW);
    app.m_pMainWnd = frame;
    if (oldWaits) {
        // The wait as it was: a millisecond between idle passes, until the next timer.
        ktw::SetWaitHook([](bool mayBlock) {
            int ms = mayBlock ? ktw::NextWaitTimeout(true) : 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms < 0 ? 50 : std::min(ms, 50)));
            return true;
        });
    }
    SetTimer(nullptr, 0, kIdleRunMs, EndRun);
    auto wall0 = std::chrono::steady_clock::now();
    double cpu0 = CpuSeconds();
    app.Run();
    double cpu = CpuSeconds() - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    ktw::SetWaitHook(nullptr);
    if (frame->m_hWnd) {
        frame->DestroyWindow();
    }
    *passes = app.passes;
    return 100.0 * cpu / wall;
}

double g_oldIdle = 0;

void BM_IdleOldWaits(benchmark::State& state)
{
    if (!Net().ok) {
        state.SkipWithError("no network");
        return;
    }
    long passes = 0;
    for (auto _ : state) {
        g_oldIdle = IdleRun(true, &passes);
    }
    state.counters["cpu_percent"] = g_oldIdle;
    state.counters["idle_passes"] = static_cast<double>(passes);
    state.counters["packets_heard"] = static_cast<double>(g_heard);
    g_heard = 0;
}

void BM_IdleOneWait(benchmark::State& state)
{
    if (!Net().ok) {
        state.SkipWithError("no network");
        return;
    }
    long passes = 0;
    double pct = 0;
    for (auto _ : state) {
        pct = IdleRun(false, &passes);
    }
    state.counters["cpu_percent"] = pct; // target: under 1
    state.counters["idle_passes"] = static_cast<double>(passes);
    state.counters["packets_heard"] = static_cast<double>(g_heard);
    state.counters["share_of_old"] = g_oldIdle > 0 ? pct / g_oldIdle : 0;
}

// A get of sysUpTime whose reply the router sends 3 s late.
std::vector<u8> GetRequest()
{
    static const u16 kOid[] = { 1, 3, 6, 1, 2, 1, 1, 3, 0 };
    SNMP_CONTEXT c {};
    c.pduType = SNMP_PDU_GET;
    c.requestId = 77;
    SnmpAddVarBind(&c, kOid, 9, SNMP_NULL, nullptr, 0);
    u8 buf[546];
    u16 n = sizeof buf;
    SnmpBuildMessage("public", 6, &c, buf, &n);
    SnmpFreeVarBinds(&c);
    return std::vector<u8>(buf, buf + n);
}

double g_oldGet = 0;

double DelayedGet(bool oldWaits)
{
    Net().sim->Fault("R1", R"({"kind": "delay", "ms": 3000, "service": "snmp"})");
    std::vector<u8> req = GetRequest();
    u8 reply[IPX_MAX_DATA];
    auto wall0 = std::chrono::steady_clock::now();
    double cpu0 = CpuSeconds();
    if (oldWaits) {
        // The old exchange: the relinquish loop until the reply is there.
        u32 r = IpxSendDatagram(&Net().router, 0, req.data(), static_cast<u16>(req.size()), 1, 5);
        (void)r;
        while (std::chrono::steady_clock::now() - wall0 < std::chrono::milliseconds(3000)) {
            IPXRelinquishControl();
        }
    } else {
        IpxExchange(&Net().router, req.data(), static_cast<u16>(req.size()), reply, sizeof reply, 1, 10, nullptr);
    }
    double cpu = CpuSeconds() - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    Net().sim->ClearFaults("R1");
    return 100.0 * cpu / wall;
}

void BM_DelayedGetOldWaits(benchmark::State& state)
{
    if (!Net().ok) {
        state.SkipWithError("no network");
        return;
    }
    for (auto _ : state) {
        g_oldGet = DelayedGet(true);
    }
    state.counters["cpu_percent"] = g_oldGet;
}

void BM_DelayedGetOneWait(benchmark::State& state)
{
    if (!Net().ok) {
        state.SkipWithError("no network");
        return;
    }
    double pct = 0;
    for (auto _ : state) {
        pct = DelayedGet(false);
    }
    state.counters["cpu_percent"] = pct; // target: under 1
    state.counters["share_of_old"] = g_oldGet > 0 ? pct / g_oldGet : 0;
}

BENCHMARK(BM_IdleOldWaits)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOneWait)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DelayedGetOldWaits)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DelayedGetOneWait)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
