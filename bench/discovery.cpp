// How fast the console hears a fleet, against a bare listener in the same run. The simulator
// runs 1,000 generated routers whose answers to a query are spaced out (spread_ms).
//
// The floor: a listener in this process posts 15 listens on the SAP socket, as the console
// does, sends one general service query and polls the IPX driver (IpxPoll, which gives the
// client control) until every router has been heard.
//
// The console: the device list's tables as its view makes them (the device-type, network and
// device lists over list boxes of the window system shaped as the view's), the device list
// sends its general service query of all types, and the console's idle pass serves the
// network (client given control, device list Poll(5), network list Poll(5)) with the window
// system's messages (paints) dispatched between passes, until the 1,000th row is in the list
// box. Each iteration runs one round of each, so the ratio compares rounds under the same
// load of the machine.
//
// Counters: arrival_ms (the listener: query to the last router heard), rows_ms (the console:
// query to the 1,000th row), ratio (rows_ms against arrival_ms; target at most 1.25),
// listener_lost and console_lost (rounds run again because routers were lost, see below), and
// pace_ratio, arrival_ms against the pace of the simulator itself (the last router answers
// 999 x spread_ms after the query).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "devicelist/devicetable.h"
#include "msglib/ipxdrv.h"
#include "platform/ui/core/gdi.h"
#include "platform/ui/core/messages.h"
#include "platform/ui/core/testdriver.h"
#include "platform/ui/core/window.h"
#include "tests/sim/simproc.h"

namespace {

constexpr int kRouters = 1000;
constexpr int kListens = 15;
constexpr double kSpreadMs = 0.5;
constexpr auto kGiveUp = std::chrono::seconds(3); // the last router answers after 0.5 s
constexpr int kAttempts = 6;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

std::set<std::string> g_names;
u8 g_buffers[kListens][IPX_MAX_DATA];

// Takes the names of the entries of a general or nearest service response.
u32 Heard(u32 result, IPX_REQUEST_BLOCK* block)
{
    if (result != 0) {
        return 0;
    }
    const u8* data = static_cast<const u8*>(block->buffer);
    unsigned length = (block->header[2] << 8) | block->header[3];
    if (length < IPX_HEADER_SIZE + 2 || data[0] != 0 || (data[1] != 2 && data[1] != 4)) {
        return 0;
    }
    unsigned entries = (length - IPX_HEADER_SIZE - 2) / 64;
    for (unsigned i = 0; i < entries && 2 + (i + 1) * 64 <= IPX_MAX_DATA; ++i) {
        const char* name = reinterpret_cast<const char*>(data + 2 + i * 64 + 2);
        g_names.insert(std::string(name, strnlen(name, 48)));
    }
    return 0;
}

// The fleet and the driver, for the whole run.
struct Fleet {
    std::unique_ptr<ktw::sim::SimProcess> sim;
    bool ok = false;
    Fleet()
    {
        ktw::sim::SimOptions o;
        o.answerTimeoutMs = 180000; // making 1,000 routers takes seconds on a busy machine
        sim = std::make_unique<ktw::sim::SimProcess>(o);
        auto made = sim->CommandList("generate {\"count\": " + std::to_string(kRouters) +
                                     ", \"sap_interval\": 0, \"spread_ms\": " + std::to_string(kSpreadMs) + "}");
        ktw::ipx::Settings s;
        s.segmentPort = static_cast<WORD>(sim->SegmentPort());
        ktw::ipx::SetStationSettings(&s);
        ok = made.size() == kRouters && IpxDriverInit(4, 3, 0, 10, 5, 40) == 0;
        ktw::ipx::SetStationSettings(nullptr);
    }
    ~Fleet()
    {
        IpxDriverShutdown();
        sim.reset();
    }
};

Fleet& TheFleet()
{
    static Fleet f;
    return f;
}

// Services whatever is left over from the round before.
void Settle()
{
    for (int i = 0; i < 100; ++i) {
        IpxPoll(kListens);
    }
}

struct Round {
    double ms = 0;
    std::size_t count = 0;
};

// The floor: query to the last router heard.
Round ListenerRound()
{
    IPX_REQUEST_BLOCK* block = nullptr;
    for (int i = 0; i < kListens; ++i) {
        if (IpxListen(4, ML_SOCKET_SAP, g_buffers[i], IPX_MAX_DATA, Heard, 5, 1, &block) != 0) {
            return {};
        }
    }
    Settle();
    g_names.clear();
    IPX_ROUTE everywhere { 0, 0, 1, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } };
    ML_ADDRESS all { 4, { 0, 0, 0, 0 }, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, ML_SOCKET_SAP, &everywhere, 0, 0 };
    const u8 query[4] = { 0x00, 0x01, 0xFF, 0xFF };
    Round r;
    auto start = Clock::now();
    auto last = start;
    if (IpxSendDatagram(&all, ML_SOCKET_SAP, query, sizeof query, 3, 0) == 0) {
        while (g_names.size() < kRouters && Clock::now() - start < kGiveUp) {
            size_t before = g_names.size();
            IpxPoll(kListens);
            if (g_names.size() != before) {
                last = Clock::now();
            }
        }
        r = { MsSince(start, last), g_names.size() };
    }
    IpxCancelListen(block->slot);
    return r;
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The device list's window and its list boxes, placed and styled as the view's form has them.
struct Form {
    ktw::TestDriver driver { [](const std::string& m) { std::fprintf(stderr, "window system: %s\n", m.c_str()); } };
    HWND parent = nullptr, typeBox = nullptr, netBox = nullptr, netHeader = nullptr, devBox = nullptr,
         devHeader = nullptr;
    Form()
    {
        ktw::ClearTestClock(); // the routers answer in real time
        WNDCLASS wc {};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "DiscoveryBench";
        RegisterClass(&wc);
        parent = CreateWindow("DiscoveryBench", "Device List", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                              nullptr, nullptr, nullptr, nullptr);
        constexpr DWORD list = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        constexpr DWORD framed = list | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_EXTENDEDSEL;
        typeBox = ListBox(138, framed | LBS_SORT, 10, 25, 85, 60);
        netHeader = ListBox(164, list | LBS_SORT | LBS_USETABSTOPS, 10, 110, 85, 9);
        netBox = ListBox(139, framed | LBS_USETABSTOPS, 10, 120, 85, 55);
        devHeader = ListBox(163, list | LBS_SORT | LBS_USETABSTOPS, 110, 13, 205, 10);
        devBox = ListBox(140, framed | LBS_SORT | LBS_USETABSTOPS | WS_HSCROLL, 110, 22, 205, 150);
    }
    HWND ListBox(int id, DWORD style, int x, int y, int cx, int cy)
    {
        LONG units = GetDialogBaseUnits();
        int bx = LOWORD(units), by = HIWORD(units);
        return CreateWindow("LISTBOX", "", style, x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8, parent,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
};

// The console: its general service query of all types to the 1,000th row.
Round ConsoleRound(Form& form)
{
    for (HWND lb : { form.typeBox, form.netBox, form.devBox }) {
        SendMessage(lb, LB_RESETCONTENT, 0, 0); // a new view's lists are empty
    }
    CDeviceTypeList types(form.typeBox, KTW_SOURCE_DIR "/tests/devicelist/fixtures/devices.ini");
    types.SetState(TYPES_ALL); // "All Device Types"
    CNetworkList nets(form.netBox, 0, kListens, TRUE, 0, 5, form.netHeader);
    nets.SetAllNetworks(TRUE); // "All IPX Networks"
    // As the view makes it, save that its start-up refresh (a query of each of the maker's
    // types before the one of all types) is left to the query below.
    CDeviceElementList devices(form.devBox, kListens, &types, &nets, FALSE, 2, 0, 0, 5, 5, form.devHeader,
                               form.typeBox);
    Settle();
    form.driver.Drain();
    Round r;
    auto start = Clock::now();
    if (devices.QueryType(0xFFFF, 0, 0) == 0) {
        while (Clock::now() - start < kGiveUp) {
            form.driver.Drain();
            IPXRelinquishControl();
            devices.Poll(5);
            nets.Poll(5);
            r.count = static_cast<std::size_t>(SendMessage(form.devBox, LB_GETCOUNT, 0, 0));
            if (r.count >= kRouters) {
                break;
            }
        }
        r.ms = MsSince(start, Clock::now());
    }
    form.driver.Drain(); // the last paint
    return r;
}

void BM_ConsoleHearsFleet(benchmark::State& state)
{
    Fleet& f = TheFleet();
    if (!f.ok) {
        state.SkipWithError("the simulated fleet or the IPX driver did not start");
        return;
    }
    Form form;
    double arrival = 0, rows = 0;
    int listenerLost = 0, consoleLost = 0;
    bool complete = true, floorHeard = true;
    for (auto _ : state) {
        // A machine busy with other work may keep this process off the processor long
        // enough for all 15 buffers to fill: that round loses routers and is run again.
        Round listener, console;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            listener = ListenerRound();
            console = ConsoleRound(form);
            listenerLost += listener.count != kRouters;
            consoleLost += console.count != kRouters;
            if (listener.count == kRouters && console.count == kRouters) {
                break;
            }
            std::fprintf(stderr, "a round lost routers: the listener heard %zu, the console listed %zu\n",
                         listener.count, console.count);
        }
        floorHeard = floorHeard && listener.count == kRouters;
        complete = complete && listener.count == kRouters && console.count == kRouters;
        arrival += listener.ms;
        rows += console.ms;
        state.SetIterationTime(console.ms / 1000.0);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["arrival_ms"] = arrival / n;
    state.counters["rows_ms"] = rows / n;
    state.counters["ratio"] = arrival > 0 ? rows / arrival : 0; // target: at most 1.25
    state.counters["listener_lost"] = listenerLost;
    state.counters["console_lost"] = consoleLost;
    state.counters["pace_ratio"] = arrival / n / ((kRouters - 1) * kSpreadMs);
    if (!floorHeard) {
        state.SkipWithError("the machine is too busy: a round lost routers in every attempt, the bare listener too");
    } else if (!complete) {
        state.SkipWithError("a round lost routers in every attempt; in the last, the console did and the bare "
                            "listener did not");
    }
}
BENCHMARK(BM_ConsoleHearsFleet)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
