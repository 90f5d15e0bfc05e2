// SPX throughput of the driver on loopback against a plain UDP request/reply loop of the same
// number of packets (the limit of a stop-and-wait exchange), and the CPU time of an idle
// IPXRelinquishControl loop.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/spx_rig.h"
#include "msglib/ipxdrv.h"
#include "msglib/spx.h"
#include "tests/platform/ipx/peer.h"

namespace {

// The payload of one iteration, the same for the SPX and the UDP runs, so that their byte rates
// compare directly.
constexpr std::size_t kTotal = 64 * 1024;
constexpr u16 kChunk = SpxRig::kChunk;
// Rounded up, because SpxRig::Transfer sends the remainder as a short message of its own. With a
// chunk of 500 bytes, 65536 would make 132 messages: 131 full ones and one of 36 bytes.
constexpr int kMessages = static_cast<int>((kTotal + kChunk - 1) / kChunk);

// Two UDP sockets on loopback: a request of an SPX packet's size, a reply of an SPX ack's size.
struct UdpRig {
    int client = -1, server = -1;
    sockaddr_in serverAddr{}, clientAddr{};
    UdpRig()
    {
        client = socket(AF_INET, SOCK_DGRAM, 0);
        server = socket(AF_INET, SOCK_DGRAM, 0);
        // The port stays zero, so the kernel picks a free one at each bind and the same address
        // serves both sockets.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
        bind(client, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The chosen ports are known only after bind. getsockname overwrites len, so it is set
        // again before the second call.
        socklen_t len = sizeof serverAddr;
        getsockname(server, reinterpret_cast<sockaddr*>(&serverAddr), &len);
        len = sizeof clientAddr;
        getsockname(client, reinterpret_cast<sockaddr*>(&clientAddr), &len);
    }
    ~UdpRig()
    {
        close(client);
        close(server);
    }
    // One thread plays both ends: a request is received and its reply collected before the next
    // one goes out, so there is never a queue of requests. False when a receive fails.
    bool Loop(int packets)
    {
        u8 req[42 + kChunk] = {};
        u8 rep[42] = {};
        // recv drops the part of a datagram that does not fit, so buf needs room for a whole
        // request.
        u8 buf[1024];
        for (int i = 0; i < packets; ++i) {
            req[0] = static_cast<u8>(i);
            sendto(client, req, sizeof req, 0, reinterpret_cast<sockaddr*>(&serverAddr), sizeof serverAddr);
            if (recv(server, buf, sizeof buf, 0) < 0) {
                return false;
            }
            sendto(server, rep, sizeof rep, 0, reinterpret_cast<sockaddr*>(&clientAddr), sizeof clientAddr);
            if (recv(client, buf, sizeof buf, 0) < 0) {
                return false;
            }
        }
        return true;
    }
};

void BM_Spx64KiB(benchmark::State& state)
{
    // The connection is made before the timed loop, so its setup is not part of the result.
    SpxRig rig;
    if (!rig.ok) {
        state.SkipWithError("no SPX connection");
        return;
    }
    std::vector<u8> data(kTotal, 0x5A);
    for (auto _ : state) {
        if (!rig.Transfer(data)) {
            state.SkipWithError("send failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    state.counters["packets"] = kMessages;
}
BENCHMARK(BM_Spx64KiB)->Unit(benchmark::kMicrosecond);

// Each request goes out at full size, the last one too, but the bytes credited are the payload of
// the SPX run, without headers.
void BM_UdpRequestReply(benchmark::State& state)
{
    UdpRig rig;
    for (auto _ : state) {
        if (!rig.Loop(kMessages)) {
            state.SkipWithError("udp failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    state.counters["packets"] = kMessages;
}
BENCHMARK(BM_UdpRequestReply)->Unit(benchmark::kMicrosecond);

// Both in turn, in the same run: the SPX rate as a fraction of the UDP loop's (target >= 0.5).
void BM_SpxVsUdpRatio(benchmark::State& state)
{
    SpxRig spx;
    UdpRig udp;
    if (!spx.ok) {
        state.SkipWithError("no SPX connection");
        return;
    }
    std::vector<u8> data(kTotal, 0x5A);
    double spxSeconds = 0, udpSeconds = 0;
    for (auto _ : state) {
        // The middle stamp ends the SPX share and starts the UDP share, so no time falls between
        // the two.
        auto t0 = std::chrono::steady_clock::now();
        spx.Transfer(data);
        auto t1 = std::chrono::steady_clock::now();
        udp.Loop(kMessages);
        auto t2 = std::chrono::steady_clock::now();
        spxSeconds += std::chrono::duration<double>(t1 - t0).count();
        udpSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both sides move the same payload, so the ratio of rates is the inverse ratio of times: 4 ms
    // for SPX against 3 ms for UDP gives 0.75.
    state.counters["spx_over_udp_rate"] = spxSeconds > 0 ? udpSeconds / spxSeconds : 0;
    state.counters["spx_MiBps"] = spxSeconds > 0 ? state.iterations() * kTotal / spxSeconds / (1 << 20) : 0;
    state.counters["udp_MiBps"] = udpSeconds > 0 ? state.iterations() * kTotal / udpSeconds / (1 << 20) : 0;
}
BENCHMARK(BM_SpxVsUdpRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// CPU time of a process that relinquishes control in a loop with nothing to do (target < 5 %).
// KTW_BENCH_IDLE_SECONDS sets the length (10 s).
void BM_IdleRelinquishCpu(benchmark::State& state)
{
    const char* env = std::getenv("KTW_BENCH_IDLE_SECONDS");
    double seconds = env ? std::atof(env) : 10.0;
    ktw::ipx::Settings s = ipxtest::TestSettings();
    // The settings are a local object, so the pointer is installed just for the driver's start and
    // withdrawn right after it.
    ktw::ipx::SetStationSettings(&s);
    IpxDriverInit(4, 3, 0, 10, 5, 80);
    ktw::ipx::SetStationSettings(nullptr);
    double cpuPercent = 0;
    long calls = 0;
    for (auto _ : state) {
        // RUSAGE_SELF covers all threads of the process, so work the driver might do on another
        // thread would count too.
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        auto t0 = std::chrono::steady_clock::now();
        auto end = t0 + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            IPXRelinquishControl();
            ++calls;
        }
        getrusage(RUSAGE_SELF, &r1);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        // Divided by the measured time, since the last call can run past the end: 0.3 s of CPU in
        // 10 s is 3 %.
        cpuPercent = 100.0 * (cpu(r1) - cpu(r0)) / wall;
    }
    IpxDriverShutdown();
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["calls_per_s"] = calls / seconds;
}
// One iteration already lasts the whole set time. The call rate also depends on it, because calls
// adds up over iterations while seconds is the length of one.
BENCHMARK(BM_IdleRelinquishCpu)->Iterations(1)->Unit(benchmark::kSecond);

// The floor on this machine: a loop of bare one-millisecond poll() waits, for comparison.
void BM_IdleBarePollCpu(benchmark::State& state)
{
    const char* env = std::getenv("KTW_BENCH_IDLE_SECONDS");
    double seconds = env ? std::atof(env) : 10.0;
    double cpuPercent = 0;
    for (auto _ : state) {
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        auto t0 = std::chrono::steady_clock::now();
        auto end = t0 + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // With no descriptors poll() is a plain sleep, so the loop turns at most about a
            // thousand times a second.
            poll(nullptr, 0, 1);
        }
        getrusage(RUSAGE_SELF, &r1);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        auto cpu = [](const rusage& r) {
            return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
        };
        cpuPercent = 100.0 * (cpu(r1) - cpu(r0)) / wall;
    }
    state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_IdleBarePollCpu)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// Outside the unnamed namespace, because it defines main, which runs the benchmarks registered
// above.
BENCHMARK_MAIN();
