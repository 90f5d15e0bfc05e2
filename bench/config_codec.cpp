// A full kind-200 configuration document read into its record and written whole again,
// against a bare split of the same text into lines (the floor of any line-based reader).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "msglib/docs/cfgdoc.h"

namespace {

// A kind-200 document of a busy router: every port in a section of its own, retained text.
std::string Document()
{
    CfgRecord r;
    CfgFillDefaults(&r.data, "Benchmark router", false);
    for (unsigned n = 1; n < CFG_PORT_BLOCKS; ++n) {
        CFG_PORT_BLOCK& p = r.data.port[n];
        std::string name = "Port " + std::to_string(n) + " to the branch office";
        CfgSetText(p.name, sizeof p.name, name.c_str());
        CfgSetText(p.modemName, sizeof p.modemName, "Generic 33600 bps data modem");
        CfgSetText(p.answerInit, sizeof p.answerInit, "AT&FE0V1S0=1&C1&D2");
        p.rate = static_cast<u8>(n % 7);
        p.flow = static_cast<u8>(n % 4);
        p.remoteAddress[0] = 10;
        p.remoteAddress[3] = static_cast<u8>(n);
    }
    CfgSetText(r.data.sysContact, sizeof r.data.sysContact, "Network operations, extension 4411");
    MemoryTextSink sink(true);
    CfgWriteDocument(&r, nullptr, 200, &sink, 4096);
    return sink.text + "[Shell]\r\nPrompt=>\r\nHistory=20\r\n";
}

// One read of the document into a record and one whole write of it: false on a failure.
bool ReadWrite(const std::string& doc, const CfgRecord& start)
{
    CfgRecord r = start;
    u32 read = CfgReadDocument(doc.data(), doc.size(), 200, &r);
    MemoryTextSink sink(true);
    u32 write = CfgWriteDocument(&r, nullptr, 200, &sink, 4096);
    benchmark::DoNotOptimize(sink.text.data());
    return read == 0 && write == 0;
}

// The peer: find every line end of the same text and copy each line out.
std::size_t BareLineSplit(const std::string& doc)
{
    std::size_t lines = 0;
    char line[512];
    const char* p = doc.data();
    const char* end = p + doc.size();
    while (p < end) {
        const char* e = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        if (!e) {
            e = end;
        }
        std::size_t n = static_cast<std::size_t>(e - p);
        std::memcpy(line, p, n < sizeof line ? n : sizeof line - 1);
        benchmark::DoNotOptimize(line);
        ++lines;
        p = e + 2 <= end ? e + 2 : end;
    }
    return lines;
}

CfgRecord StartRecord()
{
    CfgRecord start;
    CfgFillDefaults(&start.data, nullptr, false);
    return start;
}

void BM_ConfigReadWrite(benchmark::State& state)
{
    const std::string doc = Document();
    const CfgRecord start = StartRecord();
    for (auto _ : state) {
        if (!ReadWrite(doc, start)) {
            state.SkipWithError("codec failure");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(doc.size()));
}
BENCHMARK(BM_ConfigReadWrite);

void BM_BareLineSplit(benchmark::State& state)
{
    const std::string doc = Document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareLineSplit(doc));
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(doc.size()));
}
BENCHMARK(BM_BareLineSplit);

// Both in the same loop, so that a loaded machine slows both alike: the target is a ratio
// of at most 10.
void BM_RatioToBareSplit(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string doc = Document();
    const CfgRecord start = StartRecord();
    double split = 0;
    double readWrite = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        benchmark::DoNotOptimize(BareLineSplit(doc));
        auto b = Clock::now();
        bool ok = ReadWrite(doc, start);
        auto c = Clock::now();
        if (!ok) {
            state.SkipWithError("codec failure");
            break;
        }
        split += std::chrono::duration<double>(b - a).count();
        readWrite += std::chrono::duration<double>(c - b).count();
    }
    state.counters["readwrite_over_split"] = split > 0 ? readWrite / split : 0;
}
BENCHMARK(BM_RatioToBareSplit);

} // namespace

BENCHMARK_MAIN();
