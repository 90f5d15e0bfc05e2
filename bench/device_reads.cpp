// Device reads through MLRequest against as many bare request/reply exchanges through the IPX
// driver, in one run, with an in-process agent on loopback: the Get Info of an eight-port PLUS
// router and 1,000 IP routes, a 1,000-entry activity log, and the Get Info statistics. The bare
// side builds again the very requests the library sent, so both sides make the same exchanges.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "msglib/ipxdrv.h"
#include "msglib/mlapi.h"
#include "msglib/mlconstants.h"
#include "msglib/snmp.h"
#include "bench/responder_rig.h"
#include "tests/platform/ipx/peer.h"

namespace {

// The objects of the benchmarked router.
std::map<Oid, Value> MakeTree()
{
    std::map<Oid, Value> t;
    for (u16 p = 1; p <= 4; ++p) {
        for (u16 c = 1; c <= 6; ++c) {
            // Column 1 holds the row number plus one, so rows 1 to 4 read 2 to 5; the other five
            // columns read 2.
            t[Ent({1, 10, 1, 1, c, p})] = Int(c == 1 ? p + 1 : 2);
        }
    }
    for (u16 n = 1; n <= 8; ++n) {
        for (u16 c = 2; c <= 9; ++c) {
            t[Ent({1, 12, 1, 1, c, n})] = c == 2 || c == 4 || c == 5 ? Text("Port name") : Int(3);
        }
        for (u16 c = 1; c <= 25; ++c) {
            // The text tests come before the plain number: columns 12 to 14 are six raw bytes and
            // column 25 three, written as octal escapes, not digits.
            t[Ent({1, 14, 1, 1, c, n})] = c == 2 ? Text("USER") : c >= 12 && c <= 14 ? Text("\1\2\3\4\5\6")
                                          : c == 11 ? Ip(10, 0, 0, 1) : c == 25 ? Text("\1\2\3") : Int(c);
        }
        for (u16 c = 1; c <= 11; ++c) {
            t[Ent({1, 16, 1, 1, c, n})] = c >= 3 && c <= 6 ? Text("Internal modem") : Int(c);
        }
    }
    for (u16 r = 0; r < 1000; ++r) {
        // The row number is split over two bytes so that each route has its own index: row 999
        // gives b = 3 and c = 231, the route 10.3.231.0.
        u16 a = 10, b = static_cast<u16>(r >> 8), c = static_cast<u16>(r & 0xFF);
        for (u16 col = 1; col <= 12; ++col) {
            // The index ends in the route's four address parts, and column 1 repeats them as its
            // value, so the two must be changed together.
            t[Mib2({4, 21, 1, col, a, b, c, 0})] =
                col == 1 ? Ip(10, static_cast<u8>(b), static_cast<u8>(c), 0)
                : col == 7 || col == 11 ? Ip(255, 255, 255, 0) : Int(col);
        }
    }
    // The same number as the rows made by the loop below; keep the two in step.
    t[Ent({1, 6, 1, 0})] = Int(1000);
    for (u16 n = 1; n <= 1000; ++n) {
        for (u16 c = 1; c <= 8; ++c) {
            t[Ent({1, 6, 3, 1, c, n})] = c <= 5 ? Int(n) : Text("Port 2 connected for a while");
        }
    }
    for (u16 n = 1; n <= 14; ++n) {
        // Int is used only for its value bytes, which are then stored under the counter tag.
        t[Mib2({13, 4, n, 0})] = {SNMP_COUNTER, Int(n * 100).bytes};
    }
    t[Ent({4, 2, 16, 0})] = {SNMP_OCTET_STRING, {0, 0, 1, 0x2C}};
    t[Ent({4, 2, 17, 0})] = Text("Dial-In");
    t[Ent({4, 2, 18, 0})] = Int(2);
    // 20 to 22 are left out because they are tables in MIB-2, not single values; 21 is the route
    // table filled above.
    for (u16 n : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 23}) {
        t[Mib2({4, n, 0})] = {SNMP_COUNTER, Int(n).bytes};
    }
    for (u16 n = 1; n <= 11; ++n) {
        t[Ent({4, 6, 1, n, 0})] = {SNMP_COUNTER, Int(n).bytes};
    }
    for (u16 c : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16}) {
        t[Mib2({10, 7, 2, 1, c, 1})] = {SNMP_COUNTER, Int(c).bytes};
    }
    for (u16 k = 1; k <= 16; ++k) {
        t[Mib2({10, 7, 5, 1, 3, 1, k})] = {SNMP_COUNTER, Int(k).bytes};
    }
    t[Ent({9, 9, 9, 0})] = Int(0); // after the maker's tables: walks never meet the view's end
    return t;
}

const std::map<Oid, Value>& Tree()
{
    // Built when the first request is answered and kept until the process ends, so later rigs
    // share it.
    static const std::map<Oid, Value> tree = MakeTree();
    return tree;
}

bool Answer(const std::vector<BYTE>& request, std::vector<BYTE>& reply) { return AnswerFromTree(Tree(), request, reply); }

struct Rig : ResponderRig {
    explicit Rig(u16 serverType) : ResponderRig(Answer, serverType) {}
};

// Ignores the item and returns 0, which keeps the callback's own cost out of the measured time.
u32 Accept(u32, void*) { return 0; }

struct Read {
    u8 atom;
    bool callback; // the item callback of the framework walks
};

// One pass of the reads through MLRequest; false when one failed.
bool RunReads(Rig& rig, const std::vector<Read>& reads)
{
    // Static, so each read overwrites the result of the one before and two passes must not run at
    // once.
    alignas(8) static u8 buffer[8 * 407 + 64];
    for (const Read& rd : reads) {
        std::memset(buffer, 0, sizeof buffer);
        ML_REQUEST r{};
        r.requestType = ML_REQ_GET;
        r.atom = rd.atom;
        r.community = "public";
        r.resultBuffer = buffer;
        r.address = &rig.address;
        r.retries = 3;
        r.recordCallback = rd.callback ? Accept : nullptr;
        u32 result = MLRequest(&r);
        // A walk that runs out of rows ends with ML_END_OF_LIST, which counts as success here;
        // another nonzero result stops the pass at once.
        if (result != 0 && result != ML_END_OF_LIST) {
            return false;
        }
    }
    return true;
}

void Through(benchmark::State& state, u16 serverType, const std::vector<Read>& reads)
{
    Rig rig(serverType);
    if (!rig.ok) {
        state.SkipWithError("no driver");
        return;
    }
    for (auto _ : state) {
        // Keeps the record of requests from growing with the iterations; the count used below is a
        // separate member.
        rig.responder->received.clear();
        if (!RunReads(rig, reads)) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    // The requests of all iterations are divided by their number, to give the exchanges of one
    // pass.
    state.counters["exchanges"] = static_cast<double>(rig.responder->requests) / static_cast<double>(state.iterations());
}

// One request as the bare side builds it again: its PDU, request id and names.
struct Bare {
    u16 pdu;
    u32 id;
    std::vector<Oid> names;
};

// The requests one pass through MLRequest sends, each built in place, sent and its reply decoded,
// as a bare exchange through the IPX driver does.
void BareExchanges(benchmark::State& state, u16 serverType, const std::vector<Read>& reads)
{
    Rig rig(serverType);
    // This one pass, made before timing starts, leaves in the responder the requests that are
    // replayed below.
    if (!rig.ok || !RunReads(rig, reads)) {
        state.SkipWithError("no driver or a read failed");
        return;
    }
    std::vector<Bare> requests;
    for (const auto& q : rig.responder->received) {
        SNMP_CONTEXT in{};
        if (SnmpParseMessage(&in, q.data(), static_cast<u16>(q.size())) == 0) {
            Bare b{in.pduType, in.requestId, {}};
            for (const SNMP_VARBIND* vb = in.varBinds; vb; vb = vb->next) {
                // The name is copied because the list it belongs to is freed below. The pointer
                // arithmetic takes oidLength in elements, not bytes.
                b.names.emplace_back(vb->oid, vb->oid + vb->oidLength);
            }
            requests.push_back(std::move(b));
        }
        SnmpFreeVarBinds(&in);
    }
    ML_ADDRESS to = rig.address;
    to.socket = ML_SOCKET_SNMP;
    for (auto _ : state) {
        for (const Bare& b : requests) {
            SNMP_CONTEXT ctx{};
            ctx.pduType = b.pdu;
            ctx.requestId = b.id;
            for (const Oid& n : b.names) {
                SnmpAddVarBind(&ctx, n.data(), static_cast<u16>(n.size()), SNMP_NULL, nullptr, 0);
            }
            u8 request[546], reply[546];
            // Goes in as the room in the buffer and is then used as the length to send, so it is
            // set anew for each request.
            u16 length = sizeof request;
            SnmpBuildMessage("public", 6, &ctx, request, &length);
            // The message is already encoded in the buffer, so the list can go before the
            // exchange, and the early return below leaks nothing.
            SnmpFreeVarBinds(&ctx);
            if (IpxExchange(&to, request, length, reply, sizeof reply, 3, 2, nullptr) != 0) {
                state.SkipWithError("exchange failed");
                return;
            }
            SNMP_CONTEXT answer{};
            // The size passed is that of the whole buffer; the BER message carries its own length.
            SnmpParseMessage(&answer, reply, sizeof reply);
            benchmark::DoNotOptimize(answer.varBinds);
            SnmpFreeVarBinds(&answer);
        }
    }
    // Already the number for one pass, so it is not divided, and it should equal the counter of
    // the MLRequest side.
    state.counters["exchanges"] = static_cast<double>(requests.size());
}

constexpr u16 kPlus = 0x0751;
const std::vector<Read> kGetInfo = {{ATOM_PORT_ROWS, false}, {ATOM_INFO_PAGE_13, true}, {ATOM_INFO_PAGE_14_NEW, true},
                                    {ATOM_INFO_PAGE_15_NEW, true}, {ATOM_INFO_PAGE_16, true}, {ATOM_IP_ROUTES, true}};
const std::vector<Read> kLogAndStats = {{ATOM_ACTIVITY_LOG, false}, {ATOM_APPLETALK_STATS, false},
                                        {ATOM_APPLETALK_STATS2, false}, {ATOM_IP_STATS, false},
                                        {ATOM_IPX_STATS, false}, {ATOM_ETHERNET_STATS, false}};

void BM_GetInfoAndRoutesThroughMLRequest(benchmark::State& s) { Through(s, kPlus, kGetInfo); }
void BM_GetInfoAndRoutesBare(benchmark::State& s) { BareExchanges(s, kPlus, kGetInfo); }
void BM_LogAndStatisticsThroughMLRequest(benchmark::State& s) { Through(s, kPlus, kLogAndStats); }
void BM_LogAndStatisticsBare(benchmark::State& s) { BareExchanges(s, kPlus, kLogAndStats); }

// Wall time is the measure because a caller waiting for a reply uses little processor time of its
// own.
BENCHMARK(BM_GetInfoAndRoutesThroughMLRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetInfoAndRoutesBare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogAndStatisticsThroughMLRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogAndStatisticsBare)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
