// The activity logger: trap throughput against a bare receiver of the same datagrams, and the
// processor time the idle logger takes with the simulated routers registered.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "logger/logger.h"
#include "tests/logger/program_helpers.h"
#include "tests/platform/ipx/peer.h"
#include "tests/sim/simproc.h"

namespace {

// Both measurements send 50 * 200 = 10000 traps, and that total ends their loops. It stays below
// 65536, so the four hex digits Pump writes into a trap do not repeat within a run.
constexpr int kStations = 50;
constexpr int kTrapsEach = 200;
constexpr int kTotal = kStations * kTrapsEach;
constexpr int kInFlight = 64;

// Fifty sending stations, each with one send ECB of one trap datagram.
struct Senders {
    struct Sender {
        DWORD task = 0;
        WORD socket = 0;
        BYTE header[30] = {};
        std::vector<BYTE> data;
        ECB ecb{};
        int sent = 0;
    };
    std::vector<Sender> s;
    std::size_t messageAt = 0;

    Senders(const BYTE* destination, const std::vector<BYTE>& trap)
    {
        // The vector gets its full size before the ECBs are filled in, because an ECB keeps
        // pointers into its own Sender. Growing the vector later would move the senders and leave
        // those pointers dangling.
        s.resize(kStations);
        const BYTE port[4] = {'P', 'o', 'r', 't'};
        // The trap has to contain these four letters: Pump overwrites them in place with four
        // others, so the datagram's length and its encoded length fields stay right.
        messageAt = std::search(trap.begin(), trap.end(), port, port + 4) - trap.begin();
        for (Sender& x : s) {
            ktw::ipx::Settings set = ipxtest::TestSettings();
            // The settings are in force just for this SPXInitialize and are withdrawn again before
            // the local goes out of scope.
            ktw::ipx::SetStationSettings(&set);
            SPXInitialize(&x.task, 4, 576, nullptr, nullptr, nullptr, nullptr);
            ktw::ipx::SetStationSettings(nullptr);
            IPXOpenSocket(x.task, &x.socket, 0);
            // Byte 5 of the IPX header is the packet type. Bytes 6 to 17 are the destination:
            // network (4), node (6) and socket (2).
            x.header[5] = 4;
            std::memcpy(x.header + 6, destination, 12);
            x.data = trap;
            x.ecb.socketNumber = x.socket;
            // The node address starts after the four network bytes. The receiver is on the same
            // segment, so its own node is the immediate address.
            std::memcpy(x.ecb.immediateAddress, destination + 4, 6);
            x.ecb.fragmentCount = 2;
            x.ecb.fragmentDescriptor[0] = {x.header, 30};
            x.ecb.fragmentDescriptor[1] = {x.data.data(), static_cast<WORD>(x.data.size())};
        }
    }
    ~Senders()
    {
        // The tasks end before the vector is destroyed, because their ECBs point into its headers
        // and data.
        for (Sender& x : s) {
            IPXSPXDeinit(x.task);
        }
    }
    // Sends while fewer than kInFlight are on their way; answers how many are sent in all.
    int Pump(int total, int received)
    {
        for (Sender& x : s) {
            // The received count is a snapshot taken by the caller, while total grows in this
            // loop, so the test is repeated before every send. With total 70 and received 6, 64
            // are on their way and the round ends.
            if (total - received >= kInFlight) {
                break;
            }
            // A busy ECB still belongs to the driver, so its data must not be changed yet. The
            // station is passed over and gets another chance at the next call.
            if (x.sent < kTrapsEach && x.ecb.inUseFlag == 0) {
                char tag[9];
                std::snprintf(tag, sizeof tag, "%04X", static_cast<unsigned>(total) & 0xFFFFu); // every trap's message differs
                // Four characters are copied without the terminator. Trap number 300 carries
                // "012C".
                std::memcpy(x.data.data() + messageAt, tag, 4);
                IPXSendPacket(x.task, &x.ecb);
                ++x.sent;
                ++total;
            }
        }
        return total;
    }
};

// The count and the task are globals because the event service routine receives nothing but the
// ECB.
int g_bareCount = 0;
DWORD g_bareTask = 0;
// Runs when a listen completes. Posting the same ECB again keeps the eight listens in circulation
// for the whole run.
void CountAndRepost(ECB* ecb)
{
    ++g_bareCount;
    IPXListenForPacket(g_bareTask, ecb);
}

double BareMs(const std::vector<BYTE>& trap)
{
    ktw::ipx::Settings set = ipxtest::TestSettings();
    ktw::ipx::SetStationSettings(&set);
    SPXInitialize(&g_bareTask, 18, 576, nullptr, nullptr, nullptr, nullptr);
    ktw::ipx::SetStationSettings(nullptr);
    WORD socket = htons(0x9010);
    IPXOpenSocket(g_bareTask, &socket, 0xFF);
    BYTE address[12];
    IPXGetInternetworkAddress(g_bareTask, address);
    // The call above supplies network and node, ten bytes; the socket completes the twelve-byte
    // destination the senders copy into their headers.
    std::memcpy(address + 10, &socket, 2);
    struct Listen {
        ECB ecb{};
        BYTE buffer[576];
    } listens[8];
    // The listens are posted before the first trap is sent, so the opening burst finds buffers
    // waiting.
    for (Listen& l : listens) {
        l.ecb.socketNumber = socket;
        l.ecb.ESRAddress = CountAndRepost;
        l.ecb.fragmentCount = 1;
        l.ecb.fragmentDescriptor[0] = {l.buffer, sizeof l.buffer};
        IPXListenForPacket(g_bareTask, &l.ecb);
    }
    Senders senders(address, trap);
    // BareMs runs once per iteration, so the count of the run before has to be cleared.
    g_bareCount = 0;
    auto t0 = std::chrono::steady_clock::now();
    int sent = 0;
    while (g_bareCount < kTotal) {
        sent = senders.Pump(sent, g_bareCount);
        IPXRelinquishControl();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    IPXSPXDeinit(g_bareTask);
    return ms;
}

// Answers the milliseconds until the list box holds kTotal lines, or -1 without a window, in which
// case lines and distinct are left as they were.
double LoggerMs(const std::vector<BYTE>& trap, int* lines, int* distinct)
{
    HWND w = StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL);
    if (!w) {
        return -1;
    }
    Senders senders(g_logger.stationAddress, trap);
    // A trap counts as received once it is queued or listed, so a backlog inside the logger does
    // not hold the senders back. The loop's end, however, depends on listed lines alone.
    auto received = [] {
        return static_cast<int>(SendMessage(g_logger.trapList, LB_GETCOUNT, 0, 0)) + static_cast<int>(QueuedTrapCount());
    };
    auto t0 = std::chrono::steady_clock::now();
    int sent = 0;
    MSG m;
    while (SendMessage(g_logger.trapList, LB_GETCOUNT, 0, 0) < kTotal) {
        sent = senders.Pump(sent, received());
        // This loop stands in for the program's message loop: it sends a batch, gives the logger
        // its idle turn, then dispatches the waiting messages.
        LoggerIdle(0);
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&m);
        }
    }
    // The clock stops before the lines are read back, so the check below is not part of the
    // result.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    *lines = static_cast<int>(SendMessage(g_logger.trapList, LB_GETCOUNT, 0, 0));
    // Every trap has its own tag, so a trap listed twice makes the set smaller than the line
    // count.
    std::set<std::string> texts;
    for (int i = 0; i < *lines; ++i) {
        char buf[300];
        SendMessage(g_logger.trapList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        texts.insert(buf);
    }
    *distinct = static_cast<int>(texts.size());
    DestroyWindow(w);
    // Messages left over from the destroyed window are thrown away, so that the next run does not
    // meet them.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClass(kLoggerClass, ktw::ProgramInstance());
    return ms;
}

// 50 stations, 200 traps each, at most 64 on their way: the logger (autosave and alarms off)
// against eight listens that count and repost. Target: ratio at most 4.
void BM_LoggerTrapsAgainstBareReceiver(benchmark::State& state)
{
    setenv("VornK490", "C:\\LOGBENCH", 1);
    const std::vector<BYTE> trap = loggertest::FixtureTrap(KTW_SOURCE_DIR);
    double bare = 0, logger = 0;
    int lines = 0, distinct = 0;
    for (auto _ : state) {
        bare = BareMs(trap);
        logger = LoggerMs(trap, &lines, &distinct);
        // The reported time is the logger's alone; the bare run enters through the ratio.
        state.SetIterationTime(logger / 1000.0);
    }
    // The values checked here and the counters below are those of the last iteration.
    if (lines != kTotal || distinct != kTotal) {
        state.SkipWithError("lines lost or doubled");
    }
    state.counters["bare_ms"] = bare;
    state.counters["logger_ms"] = logger;
    state.counters["ratio"] = bare > 0 ? logger / bare : 0;
    state.counters["lines"] = lines;
}
BENCHMARK(BM_LoggerTrapsAgainstBareReceiver)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The logger with the routers of sim/routers.json registered, no trap arriving: processor
// time over KTW_BENCH_IDLE_SECONDS (20) of its own message loop. Target: under 1 %.
void BM_LoggerIdleCpu(benchmark::State& state)
{
    const char* env = std::getenv("KTW_BENCH_IDLE_SECONDS");
    const double seconds = env ? std::atof(env) : 20.0;
    ktw::sim::SimOptions o;
    std::ifstream f(KTW_SOURCE_DIR "/sim/routers.json");
    std::string json((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ktw::sim::SimProcess sim(o);
    sim.Command("load " KTW_SOURCE_DIR "/sim/routers.json");
    // The port has to be in the environment before StartLogger, so that the logger can join the
    // simulator's segment.
    setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim.SegmentPort()).c_str(), 1);
    setenv("VornK490", "C:\\LOGBENCH", 1);
    HWND w = StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL);
    if (!w) {
        state.SkipWithError("no logger");
        return;
    }
    EmptyDeviceTable();
    DiscoverDevices(nullptr, false);
    // Every discovered device is marked, then the selection is applied as a whole. The count is
    // saved first, because the table is emptied afterwards.
    for (int i = 0; i < DeviceTable.count; ++i) {
        DeviceTable.entries[i]->selectedNow = 1;
    }
    const int devices = DeviceTable.count;
    ApplyDeviceSelection(nullptr);
    EmptyDeviceTable();
    double cpuPercent = 0;
    for (auto _ : state) {
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        auto t0 = std::chrono::steady_clock::now();
        // A window timer repeats, so the callback kills it before posting the quit message that
        // ends RunMessageLoop.
        SetTimer(w, 99, static_cast<UINT>(seconds * 1000), [](HWND h, UINT, UINT_PTR id, DWORD) {
            KillTimer(h, id);
            PostQuitMessage(0);
        });
        ktw::RunMessageLoop();
        getrusage(RUSAGE_SELF, &r1);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        // User and system time of the whole process count, with all its threads: 0.1 s of
        // processor time in 20 s gives 0.5 %.
        cpuPercent = 100.0 * (cpu(r1) - cpu(r0)) / wall;
    }
    DestroyWindow(w);
    UnregisterClass(kLoggerClass, ktw::ProgramInstance());
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["registered"] = devices;
}
BENCHMARK(BM_LoggerIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
