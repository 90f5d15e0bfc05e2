// The maker's IPX routes (atom 21) as an engine row read, and the router's own addresses
// (atoms 24, 25): three requests on the engine's builders and stores with a step of their own,
// since the AppleTalk port request is asked port after port.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/net/mlframe.h"
#include "msglib/ops/engine_rows.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_info.h"
#include "msglib/ops/reply_words.h"
#include "msglib/ops/values.h"

namespace {

// Fetches a router's IPX route table and its own IP, IPX and AppleTalk addresses over SNMP. The
// routes are described by tables alone, which the engine's row read works through, with one hook
// that checks the row's name. The addresses need a state machine: AddressesStep clears the
// caller's record, then builds, sends and parses one request per round. BuildAddress and
// ParseAddress both take the phase from workIndex and the AppleTalk port from work[0], so state 0
// must set these before the first build.
constexpr MLItem Col(MLOid oid, u16 offset, u16 width, u8 conv, u8 slot = 0) { return {oid, {offset, width, conv, 0}, slot}; }

// --- atom 21 ----------------------------------------------------------------------------------
using XR = IpxRouteRecord;
constexpr MLOid IpxRoute(u16 c) { return MLEnt({4, 6, 1, 12, 1, c}); }
const MLItem kIpxRouteColumns[] = {
    Col(IpxRoute(1), offsetof(XR, network), 4, MLC_NUMBER_OR_BYTES), Col(IpxRoute(2), offsetof(XR, viaPort), 4, MLC_U32),
    Col(IpxRoute(3), offsetof(XR, hops), 4, MLC_U32),               Col(IpxRoute(4), offsetof(XR, ticks), 4, MLC_U32),
    Col(IpxRoute(5), offsetof(XR, viaNode), 6, MLC_OCTETS),         Col(IpxRoute(6), offsetof(XR, routeType), 4, MLC_U32),
    Col(IpxRoute(7), offsetof(XR, column7), 4, MLC_U32),            Col(IpxRoute(8), offsetof(XR, ageSeconds), 4, MLC_U32),
    Col(IpxRoute(9), offsetof(XR, traffic), 4, MLC_U32),
};
constexpr u8 kIpxRouteName = 17; // the column prefix and four sub-identifiers of the network

// A route's name has the network's four sub-identifiers, no more and no fewer.
u32 WholeRouteName(ML_TASK* t, const MLRowReadRow&, u8*)
{
    u16 n = 0;
    MLRowName(t, &n);
    return n == kIpxRouteName ? 0u : u32{ML_ERR_BAD_VARIABLE};
}

// ML_REPLY_WORD supplies two of the initialisers, the reply word and its completion. The request
// list is null because the names to ask for come from kIpxRouteColumns.
const MLAtomRow kIpxRouteWords = {ATOM_IPX_ROUTES, ML_FORM_REQUESTS, ML_REPLY_WORD(ATOM_IPX_ROUTES), sizeof(XR),
                                   ML_CLEAR_NONE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0};
// The prefix E.4.6.1.12.1.c has 13 sub-identifiers, seven for E and six after it; four more for
// the network give the 17 of kIpxRouteName. The 9 is the length of kIpxRouteColumns and has to
// change with that table.
const MLRowReadRow kIpxRouteRead = {&kIpxRouteWords, nullptr, 0, ML_ROWS_ANSWER_ENDS | ML_ROWS_GET_TIMEOUT_TOLD,
                                     MLEnt({4, 6, 1, 12, 1, 1, 0, 0, 0, 0}), 13, kIpxRouteColumns, 9,
                                     kIpxRouteName, ML_END_OF_LIST, WholeRouteName};

// --- atoms 24, 25 -----------------------------------------------------------------------------
using AR = AddressRecord;
// These names are asked with GetNext. An index of 0 sorts before a real row's index, so the reply
// carries the first row of the IP address table without its address being known beforehand.
const MLItem kIpAddress[] = {
    Col(MLMib2({4, 20, 1, 1, 0}), offsetof(AR, ipAddress), 4, MLC_IP_HOST),
    Col(MLMib2({4, 20, 1, 2, 0}), offsetof(AR, ipIfIndex), 4, MLC_U32),
    Col(MLMib2({4, 20, 1, 3, 0}), offsetof(AR, ipNetMask), 4, MLC_IP_HOST),
    Col(MLMib2({4, 20, 1, 4, 0}), offsetof(AR, ipBroadcast), 4, MLC_U32),
    Col(MLMib2({4, 20, 1, 5, 0}), offsetof(AR, ipReasmMaxSize), 4, MLC_U32),
};
const MLItem kIpxAddress[] = {
    Col(MLEnt({4, 6, 6, 1, 0}), offsetof(AR, value4661), 2, MLC_LOW16),
    Col(MLEnt({4, 6, 6, 2, 0}), offsetof(AR, ipxNetwork), 4, MLC_OCTETS),
    Col(MLEnt({4, 6, 6, 3, 0}), offsetof(AR, ipxNode), 6, MLC_OCTETS),
    Col(MLEnt({4, 6, 6, 5, 0}), offsetof(AR, value4665), 4, MLC_U32),
};
// Slot 0 holds the port number, slot 1 stays 0 for the scalar.
const MLItem kAppleTalkPort[] = {
    Col(MLEnt({4, 2, 15}), offsetof(AR, value4215), 2, MLC_LOW16, 1),
    Col(MLMib2({13, 3, 1, 1, 3}), 0, 0, MLC_NONE, 0),
    Col(MLMib2({13, 3, 1, 1, 6}), offsetof(AR, appleTalkNode), 3, MLC_AT_NODE, 0),
};
// The values index kAddressRequests and are also the order of the phases, since AddressesStep
// moves on by adding 1 to workIndex.
enum : u16 { kIp = 0, kIpx = 1, kAppleTalk = 2 };
struct AddressRequest {
    const MLItem* items;
    u8 count;
    u16 pdu;
};
const AddressRequest kAddressRequests[] = {
    {kIpAddress, 5, SNMP_PDU_GETNEXT}, {kIpxAddress, 4, SNMP_PDU_GET}, {kAppleTalkPort, 3, SNMP_PDU_GET}};

constexpr u16 kEtherTalk2 = 4;

// The request of the task's phase (workIndex); the first port also asks E.4.2.15.0.
u32 BuildAddress(ML_TASK* t, void* record)
{
    const AddressRequest& q = kAddressRequests[t->workIndex];
    bool firstPort = t->workIndex == kAppleTalk && t->work[0] == 1;
    // Later ports skip the first item, which is a scalar and needs asking only once. Port 1 sends
    // three bindings; port 2 starts at items + 1 and sends 3 - 1 = 2.
    const MLItem* items = q.items + (t->workIndex == kAppleTalk && !firstPort ? 1 : 0);
    u8 count = static_cast<u8>(q.count - (items - q.items));
    // The work array supplies the last sub-identifier by slot: for port 2, slot 0 appends 2 to the
    // two column names. The IP and IPX names are already complete and get no index array.
    return MLAddBindings(t->snmpContext, items, count, static_cast<const u8*>(record),
                         t->workIndex == kAppleTalk ? t->work : nullptr);
}

// 0 to go on to the next phase, 0x8023 for the next port, ML_TASK_DONE at the end, or a failure.
u32 ParseAddress(ML_TASK* t, void* buffer)
{
    auto* record = static_cast<u8*>(buffer);
    auto* r = reinterpret_cast<AR*>(record);
    const SNMP_VARBIND* vb = t->snmpContext->varBinds;
    const AddressRequest& q = kAddressRequests[t->workIndex];
    MLRequestRow request = {static_cast<u8>(q.pdu), q.items, q.count, 0, nullptr, 0, 0, 0};
    switch (t->workIndex) {
    case kIp: {
        static const u16 kAddrColumn[] = {1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
        // GetNext runs on into the next object when the table is empty, so the first name must
        // still lie in column 1. The length test comes first because memcmp reads ten
        // sub-identifiers.
        bool row = vb && vb->oidLength > 10 && std::memcmp(vb->oid, kAddrColumn, sizeof kAddrColumn) == 0;
        return row ? MLStoreBindings(t->snmpContext, request, record) : 0u; // no row: no IP address
    }
    case kIpx: {
        // Unlike the IP phase, a failure to store here ends the whole read.
        request.flags = ML_REQ_CHECK_FIRST;
        if (u32 e = MLStoreBindings(t->snmpContext, request, record)) {
            return e;
        }
        std::memcpy(r->ipxNodeAgain, r->ipxNode, sizeof r->ipxNode);
        // Both atoms share the IP and IPX phases. Atom 24 is complete here, while atom 25 returns
        // 0 and goes on to AppleTalk.
        return t->atom == ATOM_IP_ADDRESSES ? u32{ML_TASK_DONE} : 0u;
    }
    default: {
        r->appleTalk = 1;
        // Only the reply for port 1 starts with the scalar, as BuildAddress asked. Stepping over
        // it leaves vb on the port type for every port.
        if (t->work[0] == 1) {
            MLConvert(vb, kAppleTalkPort[0].field, record);
            vb = vb ? vb->next : nullptr;
        }
        if (!MLOidUnder(vb, kAppleTalkPort[1].oid) || !vb->next) {
            return ML_ERR_BAD_VARIABLE;
        }
        if (vb->oid[vb->oidLength - 1] != t->work[0]) {
            return ML_ERR_BAD_VARIABLE; // a reply naming another port
        }
        // The type is read from the binding itself, as its item has MLC_NONE and width 0. Only the
        // low byte is compared, and the node address is taken from the next binding.
        if ((SnmpVarBindInteger(vb) & 0xFF) == kEtherTalk2) {
            MLConvert(vb->next, kAppleTalkPort[2].field, record);
            return ML_TASK_DONE;
        }
        ++t->work[0]; // the next port
        // workIndex stays as it is, so the next build asks the same phase with the raised port
        // number.
        return ML_MORE_DATA;
    }
    }
}

// States: 0 begin, 1 build, 2 send and parse, 99 done.
u32 AddressesStep(ML_TASK* t)
{
    for (;;) {
        switch (t->state) {
        case 0:
            // Atom 25 uses the reply word of atom 24 too, matching the completion given to
            // MLSendRequest.
            t->replyStatus = &g_mlReplyWords[ATOM_IP_ADDRESSES];
            std::memset(t->callerBuffer, 0, sizeof(AR));
            t->workIndex = kIp;
            t->work[0] = 1;
            t->work[1] = 0;
            t->state = 1;
            break;
        case 1:
            t->pduType = kAddressRequests[t->workIndex].pdu;
            if (u32 r = MLBuildSnmpRequest(t, t->callerBuffer, BuildAddress)) {
                return r;
            }
            t->state = 2;
            break;
        case 2: {
            if (u32 r = MLSendRequest(t->async, t, MLStoreReplyWord<ATOM_IP_ADDRESSES>)) {
                return r;
            }
            u32 r = MLParseSnmpReply(t, t->callerBuffer, ParseAddress);
            // Past the last AppleTalk port without an EtherTalk 2 one: the addresses as they stand.
            if (t->workIndex == kAppleTalk && r == ML_ERR_SNMP_NO_SUCH_NAME && t->work[0] > 1) {
                r = ML_TASK_DONE;
            }
            if (r == ML_TASK_DONE || (r != 0 && r != ML_MORE_DATA)) {
                // Set before returning, so that a further call falls to the default case and sends
                // nothing more.
                t->state = ML_STATE_FINISHED;
                return r;
            }
            if (r == 0) {
                ++t->workIndex;
            }
            // Both outcomes left here need a new request. Returning 0 instead of looping gives
            // control back to the caller between requests.
            t->state = 1;
            return 0;
        }
        default: return ML_TASK_DONE;
        }
    }
}

} // namespace

u32 MLGetIpxRoutes(const MLGetArgs& a) { return MLRunRowRead(a, MLGetIpxRoutes, kIpxRouteRead); }

u32 MLGetAddresses(const MLGetArgs& a)
{
    // The arguments are checked on the first call only; a call that continues a task works from
    // what the task holds.
    if (a.state == 0 && !a.task && (!a.resultBuffer || !a.address)) {
        return ML_ERR_NO_BUFFER;
    }
    return MLFrameworkEntry(a, MLGetAddresses, {AddressesStep, 4, 0});
}

void MLInstallRouteHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_IPX_ROUTES, MLGetIpxRoutes);
    install.get(ML_REQ_GET, ATOM_IP_ADDRESSES, MLGetAddresses);
    // The same entry serves both atoms, and ParseAddress tells them apart by the task's atom.
    install.get(ML_REQ_GET, ATOM_APPLETALK_PORTS, MLGetAddresses);
}
