// A status-block read (atom 35) of an eight-port router through MLRequest against the same
// requests sent as bare exchanges through the IPX driver, both with an in-process agent on
// loopback. The read may add at most 10 % to the bare exchanges.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "msglib/ipxdrv.h"
#include "msglib/mlapi.h"
#include "msglib/mlconstants.h"
#include "msglib/records.h"
#include "msglib/snmp.h"
#include "bench/responder_rig.h"
#include "tests/platform/ipx/peer.h"

namespace {

// The objects an eight-port second-generation router answers atom 35 with.
std::map<Oid, Value> MakeMib()
{
    std::map<Oid, Value> m;
    m[Ent({1, 7, 1, 0})] = {SNMP_OCTET_STRING, {2, 1, 0, 0x80, 3}};
    m[Ent({1, 7, 2, 0})] = {SNMP_OCTET_STRING, {1, 4, 0, 0x60, 2}};
    m[Ent({1, 7, 3, 0})] = Int(3);
    m[Ent({1, 8, 1, 0})] = Int(4194304);
    m[Ent({1, 8, 2, 0})] = Int(1048576);
    m[Ent({1, 9, 2, 0})] = Int(3600);
    m[Ent({1, 9, 3, 0})] = Int(800000000);
    m[Ent({1, 11, 11, 0})] = Text("Bench");
    // A table of four columns and four rows: column 1 holds the row's own number, the others the
    // value 2.
    for (u16 n = 1; n <= 4; ++n) {
        for (u16 c = 1; c <= 4; ++c) {
            m[Ent({1, 10, 1, 1, c, n})] = Int(c == 1 ? n : 2);
        }
    }
    for (u16 n = 1; n <= 8; ++n) {
        m[Ent({1, 12, 1, 1, 2, n})] = Text("Port");
        m[Ent({1, 12, 1, 1, 3, n})] = Int(4);
        m[Ent({1, 14, 1, 1, 2, n})] = Text("user");
    }
    // The four value bytes come from Int, but the type is TimeTicks, so the helper's INTEGER type
    // is not used.
    m[Oid{1, 3, 6, 1, 2, 1, 1, 3, 0}] = {SNMP_TIMETICKS, Int(100).bytes};
    m[Oid{1, 3, 6, 1, 4, 1, static_cast<u16>(ML_ENTERPRISE_NUMBER + 1), 0}] = Int(0);
    return m;
}
const std::map<Oid, Value>& Mib()
{
    // Built at the first request and shared by the later ones, so an answer costs a lookup and not
    // a new tree.
    static const std::map<Oid, Value> mib = MakeMib();
    return mib;
}

std::vector<std::vector<BYTE>> g_recorded; // the requests of one read, as the agent saw them
// On during a single untimed read in BM_BareExchanges, so copying requests does not burden the
// timed loops.
bool g_recording = false;

bool Answer(const std::vector<BYTE>& request, std::vector<BYTE>& reply)
{
    if (g_recording) {
        g_recorded.push_back(request);
    }
    return AnswerFromTree(Mib(), request, reply);
}

struct Rig : ResponderRig {
    Rig() : ResponderRig(Answer, 0x0752) {}
    // Answers 0 when the request ends with ML_END_OF_LIST and the block shows eight ports;
    // otherwise it passes on MLRequest's result.
    u32 Read()
    {
        // A fresh zeroed block for every read, so a port count of 8 cannot be left over from an
        // earlier one.
        DeviceStatusBlock b{};
        ML_REQUEST r{};
        r.requestType = ML_REQ_GET;
        r.atom = ATOM_PORT_STATUS;
        r.community = "public";
        r.resultBuffer = &b;
        r.address = &address;
        r.retries = 3;
        u32 result = MLRequest(&r);
        return result == ML_END_OF_LIST && b.portCount == 8 ? 0 : result;
    }
};

void BM_PortStatusRead(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no driver");
        return;
    }
    for (auto _ : state) {
        if (rig.Read() != 0) {
            state.SkipWithError("read failed");
            break;
        }
    }
}

void BM_BareExchanges(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no driver");
        return;
    }
    // The benchmark library may call this function several times. Without the clear, the requests
    // of earlier calls would pile up and one pass would be more than one read.
    g_recorded.clear();
    g_recording = true;
    u32 first = rig.Read();
    g_recording = false;
    if (first != 0) {
        state.SkipWithError("read failed");
        return;
    }
    ML_ADDRESS to = rig.address;
    // The exchange goes straight to the driver, so the copied address must name the SNMP socket
    // where the responder listens, in place of the one the rig put there.
    to.socket = ML_SOCKET_SNMP;
    for (auto _ : state) {
        // One iteration sends the requests of one whole read, so its time compares directly with
        // an iteration of BM_PortStatusRead.
        for (const auto& request : g_recorded) {
            u8 reply[546];
            if (IpxExchange(&to, request.data(), static_cast<u16>(request.size()), reply, sizeof reply, 3, 0,
                            nullptr) != 0) {
                state.SkipWithError("exchange failed");
                return;
            }
            // Decoding the reply and freeing its bindings belong to the bare cost too, since a
            // read through the library cannot do without them.
            SNMP_CONTEXT answer{};
            SnmpParseMessage(&answer, reply, sizeof reply);
            benchmark::DoNotOptimize(answer.varBinds);
            SnmpFreeVarBinds(&answer);
        }
    }
    state.counters["exchanges"] = static_cast<double>(g_recorded.size());
}

// Real time is used because much of an exchange is spent waiting for the reply, which this
// thread's processor time would leave out.
BENCHMARK(BM_PortStatusRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareExchanges)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
