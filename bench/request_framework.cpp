// A walk of a 1,000-row table through the request framework against the same number of bare
// request/reply exchanges through the IPX driver, both with an in-process responder on loopback.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "msglib/mlapi.h"
#include "msglib/ipxdrv.h"
#include "msglib/snmp.h"
#include "tests/msglib/net/frame_handlers.h"
#include "bench/responder_rig.h"
#include "tests/platform/ipx/peer.h"

namespace {

using namespace framehandlers;
constexpr u16 kRows = 1000;

// Answers a GetNext on the table column with the next row, up to kRows; then a row of the next
// column, which ends the walk.
bool Answer(const std::vector<BYTE>& request, std::vector<BYTE>& reply)
{
    SNMP_CONTEXT in{};
    if (SnmpParseMessage(&in, request.data(), static_cast<u16>(request.size())) != 0 || !in.varBinds) {
        SnmpFreeVarBinds(&in);
        return false;
    }
    u16 row = in.varBinds->oidLength == 11 ? in.varBinds->oid[10] : 0;
    SnmpFreeVarBinds(&in);
    u16 oid[11];
    std::memcpy(oid, kTable, sizeof kTable);
    oid[10] = static_cast<u16>(row + 1);
    if (row >= kRows) {
        oid[9] = 2; // the next column: out of the walked table
        oid[10] = 1;
    }
    SNMP_CONTEXT out{};
    out.pduType = SNMP_PDU_RESPONSE;
    out.requestId = in.requestId;
    u32 value = oid[10];
    SnmpAddVarBind(&out, oid, 11, SNMP_INTEGER, &value, 4);
    return BuildReply(out, reply);
}

void RegisterWalk() { MLRegisterHandler(ML_REQ_GET, kAtomWalk, WalkEntry); }

struct Rig : ResponderRig {
    Rig() : ResponderRig(Answer, 0, RegisterWalk) {}
    ~Rig() { MLRegisterHandler(ML_REQ_GET, kAtomWalk, ML_GET_HANDLER{}); }
};

u32 CountRows(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    return item->record && *static_cast<u32*>(item->record) == 0 ? 1 : 0;
}

void BM_FrameworkWalk(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no driver");
        return;
    }
    for (auto _ : state) {
        u32 row = 0;
        ML_REQUEST r{};
        r.requestType = ML_REQ_GET;
        r.atom = kAtomWalk;
        r.community = "public";
        r.resultBuffer = &row;
        r.address = &rig.address;
        r.timeOut = 2;
        r.retries = 3;
        r.recordCallback = CountRows;
        if (MLRequest(&r) != 0) {
            state.SkipWithError("walk failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kRows + 1));
}

void BM_BareExchanges(benchmark::State& state)
{
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no driver");
        return;
    }
    ML_ADDRESS to = rig.address;
    to.socket = ML_SOCKET_SNMP;
    for (auto _ : state) {
        for (u16 row = 0; row <= kRows; ++row) {
            // The same GetNext the framework sends, built in place, sent and answered.
            SNMP_CONTEXT ctx{};
            ctx.pduType = SNMP_PDU_GETNEXT;
            ctx.requestId = row + 1;
            u16 oid[11];
            std::memcpy(oid, kTable, sizeof kTable);
            oid[10] = row;
            SnmpAddVarBind(&ctx, oid, row ? 11 : 10, SNMP_NULL, nullptr, 0);
            u8 request[546], reply[546];
            u16 n = sizeof request;
            SnmpBuildMessage("public", 6, &ctx, request, &n);
            SnmpFreeVarBinds(&ctx);
            if (IpxExchange(&to, request, n, reply, sizeof reply, 3, 2, nullptr) != 0) {
                state.SkipWithError("exchange failed");
                return;
            }
            SNMP_CONTEXT answer{};
            SnmpParseMessage(&answer, reply, sizeof reply);
            benchmark::DoNotOptimize(answer.varBinds);
            SnmpFreeVarBinds(&answer);
        }
    }
    state.SetItemsProcessed(state.iterations() * (kRows + 1));
}

BENCHMARK(BM_FrameworkWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareExchanges)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
