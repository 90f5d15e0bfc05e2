// AppleTalk routes (atom 38): the rtmpTable as an engine column walk whose row hook joins each
// route with its atportTable port, looked up once per port and kept in the walk's name cache.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/net/mlframe.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_info.h"
#include "msglib/ops/reply_words.h"
#include "msglib/ops/values.h"

namespace {

using RR = AppleTalkRouteRecord;
constexpr MLItem Col(MLOid oid, u16 offset, u16 width, u8 conv, u16 arg = 0) { return {oid, {offset, width, conv, arg}, 0}; }
constexpr MLOid Rtmp(u16 c) { return MLMib2({13, 5, 1, 1, c}); }
const MLItem kRtmpColumns[] = {
    Col(Rtmp(1), offsetof(RR, rangeStart), 2, MLC_NET16),  Col(Rtmp(2), offsetof(RR, rangeEnd), 2, MLC_NET16),
    Col(Rtmp(3), offsetof(RR, nextHopNetwork), 3, MLC_AT_NODE, 1), Col(Rtmp(4), offsetof(RR, routeType), 2, MLC_LOW16),
    Col(Rtmp(5), offsetof(RR, port), 4, MLC_U32),           Col(Rtmp(6), offsetof(RR, hops), 2, MLC_LOW16),
    Col(Rtmp(7), offsetof(RR, state), 1, MLC_LOW8),
};

// The ports already looked up in this walk: rtmpPort, its atportType and atportDescr.
struct RouteName {
    u32 port;
    u16 type;
    char description[sizeof(RR::portDescription)];
};
constexpr int kCacheRoom = 32;
RouteName g_cache[kCacheRoom];
int g_cached = 0;

void MLRouteNameCacheFree() { g_cached = 0; }

const RouteName* MLRouteNameCacheFind(u32 port)
{
    for (int i = g_cached - 1; i >= 0; --i) { // newest first
        if (g_cache[i].port == port) {
            return &g_cache[i];
        }
    }
    return nullptr;
}

// A full cache keeps what it has; the route is delivered all the same.
void MLRouteNameCacheAdd(u32 port, u16 type, const char* description)
{
    if (g_cached < kCacheRoom) {
        RouteName& e = g_cache[g_cached++];
        e.port = port;
        e.type = type;
        std::memcpy(e.description, description, sizeof e.description); // a NUL-terminated field
    }
}

// One Get of the port's atportEntry columns 1 to 11, exchanged at once.
u32 LookUpPort(ML_TASK* t, u32 port, RouteName* out)
{
    SNMP_CONTEXT ctx{};
    ctx.pduType = SNMP_PDU_GET;
    u16 instance = static_cast<u8>(port);
    u32 r = 0;
    for (u16 c = 1; r == 0 && c <= 11; ++c) {
        u16 name[BER_MAX_OID];
        u16 n = MLBuildOid(MLMib2({13, 3, 1, 1, c}), name, &instance, 1);
        r = SnmpAddVarBind(&ctx, name, n, SNMP_NULL, nullptr, 0);
    }
    if (r == 0) {
        MLSetArgs a{ATOM_APPLETALK_ROUTES, t->community, nullptr, nullptr, &t->address, 0, t->retries,
                    t->cancelCheck, nullptr, nullptr};
        r = MLSetExchange(a, &ctx, t->id);
    }
    if (r == 0) {
        const SNMP_VARBIND* descr = ctx.varBinds ? ctx.varBinds->next : nullptr;
        *out = RouteName{port, static_cast<u16>(SnmpVarBindInteger(descr ? descr->next : nullptr) & 0xFF), {}};
        SnmpVarBindString(descr, out->description, sizeof out->description - 1);
    }
    SnmpFreeVarBinds(&ctx);
    return r == ML_ERR_CANCELLED || r == ML_ERR_COMMS ? u32{ML_ERR_TIMEOUT} : r;
}

u32 JoinPort(ML_TASK* t, const MLWalkRow&, u8* record, u16 row)
{
    if (row == 0) {
        MLRouteNameCacheFree(); // a walk of its own
    }
    auto* r = reinterpret_cast<RR*>(record);
    r->extended = r->rangeEnd != 0 ? 1 : 0;
    const RouteName* known = MLRouteNameCacheFind(r->port);
    RouteName looked{};
    if (!known) {
        if (u32 e = LookUpPort(t, r->port, &looked)) {
            MLRouteNameCacheFree();
            return e;
        }
        MLRouteNameCacheAdd(looked.port, looked.type, looked.description);
        known = &looked;
    }
    r->portType = known->type;
    std::memcpy(r->portDescription, known->description, sizeof r->portDescription);
    return ML_MORE_DATA;
}

const MLWalkRow kRtmpWalk[] = {{kRtmpColumns, 7, 0, 0, 0, ML_NO_COUNT, 2, ML_WALK_WIDE, JoinPort}};
const MLAtomRow kRoutesRow = {ATOM_APPLETALK_ROUTES, ML_FORM_COLUMN_WALK, ML_REPLY_WORD(ATOM_APPLETALK_ROUTES),
                                sizeof(RR), ML_CLEAR_NONE, nullptr, nullptr, kRtmpWalk, 1, nullptr, nullptr, 18};

} // namespace

u32 MLGetAppleTalkRoutes(const MLGetArgs& a)
{
    static u8 unused;
    MLGetArgs b = a;
    if (!b.resultBuffer) {
        b.resultBuffer = &unused; // the routing window hands its rows over as items
    }
    u32 r = MLOpsFrameworkGet(b, MLGetAppleTalkRoutes);
    if (r != 0 && r != ML_MORE_DATA) {
        MLRouteNameCacheFree();
    }
    return r;
}

void MLInstallAppleTalkHandlers(const MLHandlerInstaller& install)
{
    MLRegisterAtomRow(ATOM_APPLETALK_ROUTES, &kRoutesRow);
    install.get(ML_REQ_GET, ATOM_APPLETALK_ROUTES, MLGetAppleTalkRoutes);
}
