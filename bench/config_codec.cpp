// A full kind-200 configuration document read into its record and written whole again,
// against moving the same bytes over the library's SPX connection on loopback.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "bench/spx_rig.h"
#include "msglib/documents.h"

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

// Both in the same loop, so that a loaded machine slows both alike: reading the document
// costs at most a quarter of moving its bytes over SPX (read_over_spx <= 0.25).
void BM_ReadOverSpx(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string doc = Document();
    const CfgRecord start = StartRecord();
    SpxRig spx;
    if (!spx.ok) {
        state.SkipWithError("no SPX connection");
        return;
    }
    double moved = 0, read = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        if (!spx.Transfer(doc.data(), doc.size())) {
            state.SkipWithError("send failed");
            break;
        }
        auto b = Clock::now();
        CfgRecord r = start;
        u32 result = CfgReadDocument(doc.data(), doc.size(), 200, &r);
        auto c = Clock::now();
        if (result != 0) {
            state.SkipWithError("codec failure");
            break;
        }
        moved += std::chrono::duration<double>(b - a).count();
        read += std::chrono::duration<double>(c - b).count();
    }
    state.counters["read_over_spx"] = moved > 0 ? read / moved : 0;
}
BENCHMARK(BM_ReadOverSpx)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
