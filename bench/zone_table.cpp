// A router's zone table made from its records and probed as the routing window joins zones to
// routes (every range start once, in order, with one walking position), against the floor of
// the same records as pre-formatted texts in the typed sorted list with a linear scan. Tables
// of 100 and 1,000 zones, every tenth name twice with another range. Target: the table at most
// 1.5 times the floor at both sizes. Also the time to fill the zone chooser's list box from
// the 1,000-zone table in the window core, without a target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "devices/config/lists/zonetable.h"
#include "platform/ui/core/user.h"

namespace {

using Clock = std::chrono::steady_clock;

// The records as a router's walk delivers them: rising range starts.
std::vector<ZoneRecord> Records(int count)
{
    std::vector<ZoneRecord> records(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        ZoneRecord& r = records[static_cast<std::size_t>(k)];
        int named = k % 10 == 9 ? k - 9 : k; // every tenth name again, on a range of its own
        std::snprintf(r.zoneName, sizeof r.zoneName, "Zone %04d of the campus", named);
        r.netStart = static_cast<u16>(10 * k + 1);
        r.netEnd = static_cast<u16>(10 * k + 5);
        r.state = 1;
    }
    return records;
}

std::vector<std::string> Texts(const std::vector<ZoneRecord>& records)
{
    std::vector<std::string> texts;
    char text[64];
    for (const ZoneRecord& r : records) {
        std::snprintf(text, sizeof text, "%05u %05u %s", r.netStart, r.netEnd, r.zoneName);
        texts.emplace_back(text);
    }
    return texts;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The table made from the records and every range start probed once.
double TableTime(const std::vector<ZoneRecord>& records)
{
    auto start = Clock::now();
    CATZoneTable table;
    for (const ZoneRecord& r : records) {
        table.AddEntry(new CATZoneTableEntry(&r));
    }
    int position = 0, found = 0;
    for (const ZoneRecord& r : records) {
        found += table.FindByNetwork(r.netStart, position) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    return Seconds(start);
}

// The floor: the same ordered insert of texts, and one linear scan that meets each start.
double FloorTime(const std::vector<ZoneRecord>& records, const std::vector<std::string>& texts)
{
    auto start = Clock::now();
    CSortedList list(TRUE, TRUE);
    for (const std::string& t : texts) {
        list.AddEntry(new CStringListEntry(t.c_str()));
    }
    int position = 0, found = 0;
    char probe[8];
    for (const ZoneRecord& r : records) {
        std::snprintf(probe, sizeof probe, "%05u", r.netStart);
        while (position < list.GetCount() &&
               std::strncmp(static_cast<CStringListEntry*>(list.GetEntry(position))->GetString(), probe, 5) < 0) {
            ++position;
        }
        found += position < list.GetCount();
    }
    benchmark::DoNotOptimize(found);
    return Seconds(start);
}

void BM_ZoneTable(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto records = Records(count);
    const auto texts = Texts(records);
    double table = 1e9, floor = 1e9;
    for (auto _ : state) {
        // Alternated, each the best of its runs, so that neither gains from the machine's load.
        for (int round = 0; round < 5; ++round) {
            floor = std::min(floor, FloorTime(records, texts));
            table = std::min(table, TableTime(records));
        }
    }
    state.counters["table_us"] = table * 1e6;
    state.counters["floor_us"] = floor * 1e6;
    state.counters["table_over_floor"] = table / floor; // target: at most 1.5
}

void BM_ZoneChooserFill(benchmark::State& state)
{
    const auto records = Records(1000);
    CATZoneTable table;
    for (const ZoneRecord& r : records) {
        table.AddEntry(new CATZoneTableEntry(&r));
    }
    HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    double best = 1e9;
    for (auto _ : state) {
        HWND box = CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT | LBS_EXTENDEDSEL, 0, 0, 200, 200, parent, nullptr,
                                nullptr, nullptr);
        CListBox list;
        list.Attach(box);
        auto start = Clock::now();
        table.FillListBox(&list, 0, FALSE);
        best = std::min(best, Seconds(start));
        benchmark::DoNotOptimize(list.GetCount());
        ::DestroyWindow(list.Detach());
    }
    state.counters["fill_ms"] = best * 1e3;
    DestroyWindow(parent);
}

} // namespace

BENCHMARK(BM_ZoneTable)->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoneChooserFill)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
