// The user-list codec against moving the same bytes over the library's SPX connection on
// loopback, as a transfer from a router moves them. A 5,000-user list of kind 4 (quoting
// mode, every option).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/spx_rig.h"
#include "msglib/documents.h"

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

// Reads the list as a local file's text is read; false on a failure.
bool Parse(const std::string& text)
{
    g_users.clear();
    USER_LIST_RECORD record;
    return UserReadDocument(text.data(), text.size(), TEXT_KIND_USERS_4, &record, Callback) == 0;
}

std::size_t Write()
{
    g_next = 0;
    CountingSink sink;
    USER_LIST_RECORD record;
    UserWriteDocument(&record, nullptr, TEXT_KIND_USERS_4, &sink, 4096, Callback);
    return sink.bytes;
}

void BM_Parse(benchmark::State& state)
{
    const std::string& text = List();
    for (auto _ : state) {
        if (!Parse(text)) {
            state.SkipWithError("codec failure");
            break;
        }
        benchmark::DoNotOptimize(g_users.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["users"] = static_cast<double>(g_users.size());
}

void BM_Write(benchmark::State& state)
{
    Parse(List());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Write());
    }
}

// Both in the same loop, so that a loaded machine slows both alike: reading the list costs at
// most a quarter of moving its bytes over SPX (read_over_spx <= 0.25). The read takes the
// text as a local file's text is taken, copied into the reader's stream buffer first.
void BM_ReadOverSpx(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string& text = List();
    SpxRig spx;
    if (!spx.ok) {
        state.SkipWithError("no SPX connection");
        return;
    }
    double moved = 0, read = 0, written = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        if (!spx.Transfer(text.data(), text.size())) {
            state.SkipWithError("send failed");
            break;
        }
        auto b = Clock::now();
        Parse(text);
        auto d = Clock::now();
        benchmark::DoNotOptimize(Write());
        auto e = Clock::now();
        moved += std::chrono::duration<double>(b - a).count();
        read += std::chrono::duration<double>(d - b).count();
        written += std::chrono::duration<double>(e - d).count();
    }
    state.counters["read_over_spx"] = moved > 0 ? read / moved : 0;
    state.counters["write_over_spx"] = moved > 0 ? written / moved : 0;
    state.counters["users"] = static_cast<double>(g_users.size());
}

} // namespace

BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOverSpx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
