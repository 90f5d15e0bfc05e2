// The user-list codec against the floor of any line-based reader: a bare split of the same
// text into lines. A 5,000-user list of kind 4 (quoting mode, every option).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "msglib/core/mlmem.h"
#include "msglib/docs/userdoc.h"

namespace {

constexpr int kUsers = 5000;

std::string MakeList()
{
    std::string s = "\r\n[Version]\r\nFormatVersion=4\r\n\r\n[UserOptions]\r\nPWAttempts=3\r\n\r\n[Users]\r\n";
    for (int i = 0; i < kUsers; ++i) {
        s += "user" + std::to_string(i) + "=/pwd=Qm3xK9-_aB7cD2eF4gH6iJ8kL0/di/do/fd/sh/db=\"555 " +
             std::to_string(1000 + i % 9000) + "\"/max=" + std::to_string(i % 600 + 1) + "/ip=10.0." +
             std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + "/nbp=1+2+3/zf=zf1\r\n";
    }
    return s;
}

const std::string& List()
{
    static const std::string text = MakeList();
    return text;
}

// The floor: split the text into its lines (views into the text), nothing else.
std::vector<std::string_view> g_lines;

std::size_t BareSplit(const std::string& text)
{
    g_lines.clear();
    std::size_t lines = 0;
    std::size_t bytes = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* e = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (!e) {
            e = end;
        }
        if (e > p) {
            ++lines;
            bytes += static_cast<std::size_t>(e - p);
            g_lines.emplace_back(p, static_cast<std::size_t>(e - p));
        }
        p = e + 1;
        while (p < end && (*p == '\n' || *p == '\r')) {
            ++p;
        }
    }
    return lines + bytes;
}

// What the console's callback does at least: copy each user out of the reader's block.
// Users are kept in one arena, its room kept from run to run, so that the measurement is the
// codec's, not the allocator's.
struct Users {
    std::vector<u8> arena = std::vector<u8>(1 << 20);
    std::size_t used = 0;
    std::vector<std::size_t> offsets;
    std::size_t size() const { return offsets.size(); }
    void clear()
    {
        used = 0;
        offsets.clear();
    }
    void Add(const u8* u, std::size_t n)
    {
        if (used + n > arena.size()) {
            arena.resize(2 * (used + n));
        }
        std::memcpy(arena.data() + used, u, n);
        offsets.push_back(used);
        used += n;
    }
};
Users g_users;
std::size_t g_next = 0;

u32 Callback(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    if (item->record) {
        if (item->dataTag == 8) {
            const auto* u = static_cast<const u8*>(item->record);
            u16 count;
            std::memcpy(&count, u + 146, 2);
            g_users.Add(u, UserEntrySize(count));
        }
        return 0;
    }
    if (item->dataTag != 8 || g_next >= g_users.size()) {
        return ML_END_OF_LIST;
    }
    item->record = g_users.arena.data() + g_users.offsets[g_next++];
    return 0;
}

class CountingSink : public TextSink {
public:
    bool IsFile() const override { return true; }
    u32 Write(const char*, u32 length, u16) override
    {
        bytes += length;
        return 0;
    }
    u32 DeleteSection(const char*) override { return 0; }
    u32 DeleteObject(const char*) override { return 0; }
    std::size_t bytes = 0;
};

// The text arrives in the task's stream buffer as a transfer or a file read puts it there;
// reading starts from there.
void Load(ML_TASK& task, const std::string& text)
{
    StreamBufferLoad(&task, text.data(), static_cast<u32>(text.size()));
}

void ParseLoaded(ML_TASK& task)
{
    g_users.clear();
    USER_LIST_RECORD record;
    TEXT_TRANSFER tx;
    TextSinkBegin(tx, &task, nullptr, true);
    UserTextParse(tx, &record);
    TextSinkEnd(tx);
}

void Parse(ML_TASK& task, const std::string& text)
{
    Load(task, text);
    ParseLoaded(task);
}

std::size_t Write(ML_TASK& task)
{
    g_next = 0;
    CountingSink sink;
    USER_LIST_RECORD record;
    TEXT_TRANSFER tx;
    TextSinkBegin(tx, &task, &sink, true);
    UserTextWrite(tx, &record, nullptr);
    TextSinkEnd(tx);
    return sink.bytes;
}

struct Task {
    ML_TASK task{};
    std::vector<u8> chunk = std::vector<u8>(4096);
    Task()
    {
        task.variant = 4;
        task.itemCallback = Callback;
        task.request = chunk.data();
        task.chunkSize = 4096;
    }
    ~Task() { MLFreeHuge(task.stream); }
};

void BM_BareSplit(benchmark::State& state)
{
    const std::string& text = List();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareSplit(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Parse(benchmark::State& state)
{
    const std::string& text = List();
    Task t;
    for (auto _ : state) {
        state.PauseTiming();
        Load(t.task, text);
        state.ResumeTiming();
        ParseLoaded(t.task);
        benchmark::DoNotOptimize(g_users.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["users"] = static_cast<double>(g_users.size());
}

void BM_Write(benchmark::State& state)
{
    Task t;
    Parse(t.task, List());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Write(t.task));
    }
}

// Both in the same loop: the ratio of parsing (and writing) to the bare split. Loading the
// stream buffer is the transfer's work and stays out of the parse's time. The ratios are
// given over the whole run and of the fastest rounds of each (the split reads memory, the
// parse computes: a busy neighbour on the machine slows the one far more than the other).
void BM_RatioToBareSplit(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string& text = List();
    Task t;
    double split = 0, parse = 0, write = 0;
    double bestSplit = 1e9, bestParse = 1e9, bestWrite = 1e9;
    for (auto _ : state) {
        auto a = Clock::now();
        benchmark::DoNotOptimize(BareSplit(text));
        double s = std::chrono::duration<double>(Clock::now() - a).count();
        Load(t.task, text);
        auto b = Clock::now();
        ParseLoaded(t.task);
        auto c = Clock::now();
        benchmark::DoNotOptimize(Write(t.task));
        auto d = Clock::now();
        double p = std::chrono::duration<double>(c - b).count();
        double w = std::chrono::duration<double>(d - c).count();
        split += s;
        parse += p;
        write += w;
        bestSplit = std::min(bestSplit, s);
        bestParse = std::min(bestParse, p);
        bestWrite = std::min(bestWrite, w);
    }
    state.counters["parse_over_split"] = parse / split;
    state.counters["write_over_split"] = write / split;
    state.counters["best_parse_over_split"] = bestParse / bestSplit;
    state.counters["best_write_over_split"] = bestWrite / bestSplit;
}

} // namespace

BENCHMARK(BM_BareSplit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RatioToBareSplit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
