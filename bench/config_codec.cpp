// A full kind-200 configuration document read into its record and written whole again,
// against a bare split of the same text into lines (the floor of any line-based reader).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "msglib/cfgdoc.h"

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

void BM_ConfigReadWrite(benchmark::State& state)
{
    const std::string doc = Document();
    CfgRecord start;
    CfgFillDefaults(&start.data, nullptr, false);
    for (auto _ : state) {
        CfgRecord r = start;
        u32 read = CfgReadDocument(doc.data(), doc.size(), 200, &r);
        MemoryTextSink sink(true);
        u32 write = CfgWriteDocument(&r, nullptr, 200, &sink, 4096);
        if (read != 0 || write != 0) {
            state.SkipWithError("codec failure");
            break;
        }
        benchmark::DoNotOptimize(sink.text.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(doc.size()));
}
BENCHMARK(BM_ConfigReadWrite);

// The peer: find every line end of the same text and copy each line out.
void BM_BareLineSplit(benchmark::State& state)
{
    const std::string doc = Document();
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(doc.size()));
}
BENCHMARK(BM_BareLineSplit);

} // namespace

BENCHMARK_MAIN();
