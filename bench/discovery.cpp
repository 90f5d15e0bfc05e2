// How fast a bare listener hears a fleet: the simulator runs 1,000 generated routers whose
// answers to a query are spaced out (spread_ms); a listener in this process posts 15 listens
// on the SAP socket, as the console does, sends one general service query and polls the IPX
// driver (IpxPoll, which gives the client control) until every router has been heard.
// Counters: arrival_ms (query to the last router heard), heard, and pace_ratio, arrival_ms
// against the pace of the simulator itself (the last router answers 999 x spread_ms after the
// query). The console's discovery is later measured against arrival_ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "msglib/net/ipxdrv.h"
#include "tests/sim/simproc.h"

namespace {

constexpr int kRouters = 1000;
constexpr int kListens = 15;
constexpr double kSpreadMs = 0.5;
constexpr auto kGiveUp = std::chrono::seconds(30);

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

// The fleet, the driver and the listeners, for the whole run.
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
        for (int i = 0; ok && i < kListens; ++i) {
            ok = IpxListen(4, ML_SOCKET_SAP, g_buffers[i], IPX_MAX_DATA, Heard, 5, 1, nullptr) == 0;
        }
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

void BM_ListenerHearsFleet(benchmark::State& state)
{
    Fleet& f = TheFleet();
    if (!f.ok) {
        state.SkipWithError("the simulated fleet or the IPX driver did not start");
        return;
    }
    IPX_ROUTE everywhere { 0, 0, 1, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } };
    ML_ADDRESS all { 4, { 0, 0, 0, 0 }, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, ML_SOCKET_SAP, &everywhere, 0, 0 };
    const u8 query[4] = { 0x00, 0x01, 0xFF, 0xFF };
    double arrivalMs = 0;
    size_t heard = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            IpxPoll(kListens); // nothing left over from the round before
        }
        g_names.clear();
        auto start = std::chrono::steady_clock::now();
        auto last = start;
        if (IpxSendDatagram(&all, ML_SOCKET_SAP, query, sizeof query, 3, 0) != 0) {
            state.SkipWithError("the query was not sent");
            return;
        }
        while (g_names.size() < kRouters && std::chrono::steady_clock::now() - start < kGiveUp) {
            size_t before = g_names.size();
            IpxPoll(kListens);
            if (g_names.size() != before) {
                last = std::chrono::steady_clock::now();
            }
        }
        arrivalMs = std::chrono::duration<double, std::milli>(last - start).count();
        heard = g_names.size();
        state.SetIterationTime(arrivalMs / 1000.0);
    }
    state.counters["arrival_ms"] = arrivalMs;
    state.counters["heard"] = static_cast<double>(heard);
    state.counters["pace_ratio"] = arrivalMs / ((kRouters - 1) * kSpreadMs);
    if (heard != kRouters) {
        state.SkipWithError("the listener did not hear every router");
    }
}
BENCHMARK(BM_ListenerHearsFleet)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
