// Protocol and interface statistics (atoms 20, 22, 26, 27, 28, 41, 42): one-request reads as
// object lists and fields on the engine.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/reply_words.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_stats.h"
#include "msglib/ops/values.h"

namespace {

// Describes each statistics read as nested tables: items pair an object name with a record offset,
// request rows group items into one PDU, variant lists choose between request lists, and an atom
// row ties these to a reply word and record size. Five getters hand their row to MLRunSingleRead,
// while the two AppleTalk getters rely on the rows registered by MLInstallStatsHandlers. Token
// ring and Ethernet add hooks, one to sort out which set a device answered with and one to report
// between two requests.
constexpr MLItem U32(MLOid oid, u16 offset) { return {oid, {offset, 4, MLC_U32, 0}, 0}; }

// --- atom 20: E.4.6.1.1.0 to E.4.6.1.11.0 -----------------------------------------------------
const MLItem kIpxStats[] = {
    U32(MLEnt({4, 6, 1, 1, 0}), 0),   U32(MLEnt({4, 6, 1, 2, 0}), 4),   U32(MLEnt({4, 6, 1, 3, 0}), 8),
    U32(MLEnt({4, 6, 1, 4, 0}), 12),  U32(MLEnt({4, 6, 1, 5, 0}), 16),  U32(MLEnt({4, 6, 1, 6, 0}), 20),
    U32(MLEnt({4, 6, 1, 7, 0}), 24),  U32(MLEnt({4, 6, 1, 8, 0}), 28),  U32(MLEnt({4, 6, 1, 9, 0}), 32),
    U32(MLEnt({4, 6, 1, 10, 0}), 36), U32(MLEnt({4, 6, 1, 11, 0}), 40),
};

// --- atom 22: the ip group in the record's order -----------------------------------------------
const MLItem kIpStats[] = {
    U32(MLMib2({4, 3, 0}), 0),   U32(MLMib2({4, 6, 0}), 4),   U32(MLMib2({4, 4, 0}), 8),   U32(MLMib2({4, 8, 0}), 12),
    U32(MLMib2({4, 9, 0}), 16),  U32(MLMib2({4, 7, 0}), 20),  U32(MLMib2({4, 10, 0}), 24), U32(MLMib2({4, 11, 0}), 28),
    U32(MLMib2({4, 12, 0}), 32), U32(MLMib2({4, 5, 0}), 36),  U32(MLMib2({4, 13, 0}), 40), U32(MLMib2({4, 14, 0}), 44),
    U32(MLMib2({4, 15, 0}), 48), U32(MLMib2({4, 16, 0}), 52), U32(MLMib2({4, 17, 0}), 56), U32(MLMib2({4, 18, 0}), 60),
    U32(MLMib2({4, 19, 0}), 64), U32(MLMib2({4, 23, 0}), 68),
};

// --- atom 26: the full set (21 objects) and the short set (its last 14) ------------------------
using TR = TokenRingStatsRecord;
// The trailing 1 is the interface index, so Dot5(6) names column 6 of interface 1 and no other
// interface is read.
constexpr MLOid Dot5(u16 column) { return MLMib2({10, 9, 2, 1, column, 1}); }
// The order carries meaning. dot5RingState.1 must stay first because TokenRingLayout knows a full
// reply by it, and the fourteen objects of the short set must stay together at the end because the
// short request points into this same array.
const MLItem kTokenRingFull[] = {
    U32(MLMib2({10, 9, 1, 1, 4, 1}), offsetof(TR, ringState)),
    U32(Dot5(6), offsetof(TR, internalErrors)),
    U32(Dot5(9), offsetof(TR, frameCopiedErrors)),
    U32(Dot5(11), offsetof(TR, softErrors)),
    U32(Dot5(17), offsetof(TR, removes)),
    U32(Dot5(18), offsetof(TR, singles)),
    U32(Dot5(19), offsetof(TR, freqErrors)),
    // the short set
    U32(MLMib2({10, 9, 1, 1, 6, 1}), offsetof(TR, ringSpeed)),
    {MLMib2({10, 9, 1, 1, 7, 1}), {offsetof(TR, upStream), 6, MLC_OCTETS, 0}, 0},
    U32(Dot5(2), offsetof(TR, lineErrors)),
    U32(Dot5(3), offsetof(TR, burstErrors)),
    U32(Dot5(4), offsetof(TR, acErrors)),
    U32(Dot5(5), offsetof(TR, abortTransErrors)),
    U32(Dot5(7), offsetof(TR, lostFrameErrors)),
    U32(Dot5(8), offsetof(TR, receiveCongestions)),
    U32(Dot5(10), offsetof(TR, tokenErrors)),
    U32(Dot5(12), offsetof(TR, hardErrors)),
    U32(Dot5(13), offsetof(TR, signalLoss)),
    U32(Dot5(14), offsetof(TR, transmitBeacons)),
    U32(Dot5(15), offsetof(TR, recoverys)),
    U32(Dot5(16), offsetof(TR, lobeWires)),
};
// Adding an object to the first group means raising this and the count of 21. TokenRingLayout
// clears four bytes for each of these items, so they must all be 4-byte fields.
constexpr u8 kTokenRingExtra = 7; // the full set's objects before the short set

// --- atom 27: two requests --------------------------------------------------------------------
constexpr MLOid Dot3(u16 column) { return MLMib2({10, 7, 2, 1, column, 1}); }
// Index 1 is the interface and count is the collision bucket. Bucket n lands at offset 48 + 4 * (n
// - 1), so Coll(3) goes to 56 and Coll(16) to 108.
constexpr MLOid Coll(u16 count) { return MLMib2({10, 7, 5, 1, 3, 1, count}); }
// Columns 12, 14 and 15 are not asked for, yet the offsets run on without a gap: column 11 is at
// 36, 13 at 40 and 16 at 44. The twelve counters fill bytes 0 to 47.
const MLItem kEthernetStats[] = {
    U32(Dot3(2), 0),  U32(Dot3(3), 4),   U32(Dot3(4), 8),   U32(Dot3(5), 12), U32(Dot3(6), 16),  U32(Dot3(7), 20),
    U32(Dot3(8), 24), U32(Dot3(9), 28),  U32(Dot3(10), 32), U32(Dot3(11), 36), U32(Dot3(13), 40), U32(Dot3(16), 44),
};
// Starts at byte 48, right behind the first request's counters, so both replies fill one record
// without overlapping.
const MLItem kEthernetCollisions[] = {
    U32(Coll(1), 48),  U32(Coll(2), 52),  U32(Coll(3), 56),  U32(Coll(4), 60),  U32(Coll(5), 64),  U32(Coll(6), 68),
    U32(Coll(7), 72),  U32(Coll(8), 76),  U32(Coll(9), 80),  U32(Coll(10), 84), U32(Coll(11), 88), U32(Coll(12), 92),
    U32(Coll(13), 96), U32(Coll(14), 100), U32(Coll(15), 104), U32(Coll(16), 108),
};

// --- atom 28 ----------------------------------------------------------------------------------
const MLItem kEnt462[] = {U32(MLEnt({4, 6, 2, 1, 0}), 0), U32(MLEnt({4, 6, 2, 2, 0}), 4)};

// --- atoms 41 and 42 --------------------------------------------------------------------------
const MLItem kDdpStats[] = {
    U32(MLMib2({13, 4, 1, 0}), 0),   U32(MLMib2({13, 4, 2, 0}), 4),   U32(MLMib2({13, 4, 3, 0}), 8),
    U32(MLMib2({13, 4, 4, 0}), 12),  U32(MLMib2({13, 4, 5, 0}), 16),  U32(MLMib2({13, 4, 6, 0}), 20),
    U32(MLMib2({13, 4, 7, 0}), 24),  U32(MLMib2({13, 4, 8, 0}), 28),  U32(MLMib2({13, 4, 9, 0}), 32),
    U32(MLMib2({13, 4, 10, 0}), 36), U32(MLMib2({13, 4, 11, 0}), 40), U32(MLMib2({13, 4, 12, 0}), 44),
    U32(MLMib2({13, 4, 13, 0}), 48), U32(MLMib2({13, 4, 14, 0}), 52),
};
// The widths 2 and 33 are written by hand, so a change to those record fields has to be repeated
// here.
const MLItem kAppleTalkDialIn[] = {
    {MLEnt({4, 2, 16, 0}), {offsetof(AppleTalkStats2Record, dialInNetwork), 2, MLC_NET16_OF_32, 0}, 0},
    {MLEnt({4, 2, 17, 0}), {offsetof(AppleTalkStats2Record, dialInZone), 33, MLC_TEXT, 0}, 0},
    U32(MLEnt({4, 2, 18, 0}), offsetof(AppleTalkStats2Record, routingRole)),
};

// The count is not derived from the array, so it must be kept equal to the number of items by
// hand.
constexpr MLRequestRow Get(const MLItem* items, u8 count) { return {SNMP_PDU_GET, items, count, 0, nullptr, 0, 0, 0}; }

const MLRequestRow kIpxStatsRequests[] = {Get(kIpxStats, 11), ML_REQUESTS_END};
// The items follow the record, not the MIB: object 6 is stored at offset 4, object 4 at 8, and
// object 5 only at 36. Eighteen counters of four bytes take 72 bytes.
const MLRequestRow kIpStatsRequests[] = {Get(kIpStats, 18), ML_REQUESTS_END};
const MLRequestRow kTokenRingFullRequests[] = {Get(kTokenRingFull, 21), ML_REQUESTS_END};
// Skips the first seven items of the full table, leaving indexes 7 to 20, which makes fourteen.
const MLRequestRow kTokenRingShortRequests[] = {Get(kTokenRingFull + kTokenRingExtra, 14), ML_REQUESTS_END};
// EthernetFirstHalf counts on the statistics being request 0 and the collisions request 1.
const MLRequestRow kEthernetRequests[] = {Get(kEthernetStats, 12), Get(kEthernetCollisions, 16), ML_REQUESTS_END};
const MLRequestRow kEnt462Requests[] = {Get(kEnt462, 2), ML_REQUESTS_END};
const MLRequestRow kDdpRequests[] = {Get(kDdpStats, 14), ML_REQUESTS_END};
const MLRequestRow kDialInRequests[] = {Get(kAppleTalkDialIn, 3), ML_REQUESTS_END};

const MLRequestRow* const kIpxStatsVariants[] = {kIpxStatsRequests};
const MLRequestRow* const kIpStatsVariants[] = {kIpStatsRequests};
// Index 0 is the full set and index 1 the short one. TokenRingVariant returns these indexes and
// TokenRingLayout tests for 0, so the order cannot change alone.
const MLRequestRow* const kTokenRingVariants[] = {kTokenRingFullRequests, kTokenRingShortRequests};
const MLRequestRow* const kEthernetVariants[] = {kEthernetRequests};
const MLRequestRow* const kEnt462Variants[] = {kEnt462Requests};
const MLRequestRow* const kDdpVariants[] = {kDdpRequests};
const MLRequestRow* const kDialInVariants[] = {kDialInRequests};

u16 TokenRingVariant(const ML_TASK* t)
{
    return MLTokenRingStatsVariant(t->address.serverType, t->deviceSocket) ? 1 : 0;
}

// The reply to the full set is known by its first name: without dot5RingState.1 first, its
// bindings are the short set's. After a short reply, whichever set was asked, the seven
// fields that only the full set fills are 0.
u32 TokenRingLayout(ML_TASK* t, u16, u8* record)
{
    const bool askedFull = t->variant == 0;
    // Only a full request can get a full reply, so the name is compared in that case alone. A
    // match means the bindings line up with the items asked for, and nothing needs to be redone.
    if (askedFull && MLOidEquals(t->snmpContext->varBinds, kTokenRingFull[0].oid)) {
        return 0;
    }
    for (u8 i = 0; i < kTokenRingExtra; ++i) {
        std::memset(record + kTokenRingFull[i].field.offset, 0, 4);
    }
    // A short reply to a full request has its bindings against the wrong items: the first is
    // ringSpeed where ringState was expected. They are therefore stored again through the short
    // list. If the short set was asked, the list already fitted.
    return askedFull ? MLStoreBindings(t->snmpContext, kTokenRingShortRequests[0], record) : 0;
}

// Atom 27 in asynchronous use tells the callback of its first request; an answer of 1 ends it
// with 0x8023. A synchronous read never calls the callback.
u32 EthernetFirstHalf(ML_TASK* t, u16 request, u8* record)
{
    // At this point the record holds the first twelve counters, and the collision counts have not
    // been asked for yet. Any answer other than 1 lets the second request go ahead.
    if (request == 0 && t->async && t->directCallback && t->directCallback(ML_MORE_DATA, record) == 1) {
        return ML_MORE_DATA;
    }
    return 0;
}
u32 EthernetQuietWhenSynchronous(ML_TASK* t, const MLGetArgs*, u8*)
{
    if (!t->async) {
        // EthernetFirstHalf tests async itself; clearing the task's pointer also keeps other code
        // that looks at this field from making the call.
        t->directCallback = nullptr;
    }
    return 0;
}

// ML_REPLY_WORD fills both word and completion, so callers appear to pass one argument fewer. Mind
// the order of the hooks: after precedes prepare in the parameters, but the row takes prepare
// first. A variant list with more than one entry needs a variant hook to choose.
constexpr MLAtomRow Single(u8 atom, u32* word, ML_COMPLETION completion, u16 size,
                            const MLRequestRow* const* requests, ML_VARIANT_HOOK variant = nullptr,
                            ML_AFTER_HOOK after = nullptr, u8 clear = ML_CLEAR_NONE,
                            ML_PREPARE_HOOK prepare = nullptr)
{
    return {atom, ML_FORM_REQUESTS, word, completion, size, clear, variant, requests, nullptr, 0, prepare, after, 0};
}

const MLAtomRow kIpxStatsRow = Single(ATOM_IPX_STATS, ML_REPLY_WORD(ATOM_IPX_STATS),
                                        sizeof(IpxStatsRecord), kIpxStatsVariants);
const MLAtomRow kIpStatsRow = Single(ATOM_IP_STATS, ML_REPLY_WORD(ATOM_IP_STATS),
                                       sizeof(IpStatsRecord), kIpStatsVariants);
const MLAtomRow kTokenRingRow = Single(ATOM_TOKEN_RING_STATS, ML_REPLY_WORD(ATOM_TOKEN_RING_STATS), sizeof(TokenRingStatsRecord),
                                         kTokenRingVariants, TokenRingVariant, TokenRingLayout);
// Both hooks are needed: EthernetQuietWhenSynchronous drops the callback of a synchronous read,
// and EthernetFirstHalf runs between the two requests.
const MLAtomRow kEthernetRow = Single(ATOM_ETHERNET_STATS, ML_REPLY_WORD(ATOM_ETHERNET_STATS), sizeof(EthernetStatsRecord),
                                        kEthernetVariants, nullptr, EthernetFirstHalf, ML_CLEAR_NONE,
                                        EthernetQuietWhenSynchronous);
const MLAtomRow kEnt462Row = Single(ATOM_ENT_4_6_2, ML_REPLY_WORD(ATOM_ENT_4_6_2),
                                      sizeof(Ent462Record), kEnt462Variants);
// The two AppleTalk rows ask for ML_CLEAR_RECORD, where the other rows here keep the default
// ML_CLEAR_NONE.
const MLAtomRow kDdpRow = Single(ATOM_APPLETALK_STATS, ML_REPLY_WORD(ATOM_APPLETALK_STATS), sizeof(AppleTalkStatsRecord), kDdpVariants,
                                   nullptr, nullptr, ML_CLEAR_RECORD);
const MLAtomRow kDialInRow = Single(ATOM_APPLETALK_STATS2, ML_REPLY_WORD(ATOM_APPLETALK_STATS2), sizeof(AppleTalkStats2Record),
                                      kDialInVariants, nullptr, nullptr, ML_CLEAR_RECORD);

} // namespace

bool MLTokenRingStatsVariant(u16 serverType, u16 socket)
{
    // Both conditions must hold. Server type 0x01CD on socket 0x4000 gives true and so the short
    // set; another type on that socket gives false and the full set.
    return serverType == 0x01CD && (socket == 0x4000 || socket == ML_SOCKET_NATIVE);
}

// Each getter passes itself along with its row, so a getter copied for a new atom must have both
// names changed.
u32 MLGetIpxStats(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetIpxStats, kIpxStatsRow); }
u32 MLGetIpStats(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetIpStats, kIpStatsRow); }
u32 MLGetTokenRingStats(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetTokenRingStats, kTokenRingRow); }
u32 MLGetEthernetStats(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetEthernetStats, kEthernetRow); }
u32 MLGetAtom28(const MLGetArgs& a) { return MLRunSingleRead(a, MLGetAtom28, kEnt462Row); }
// No row is named here or in the next getter; theirs are kDdpRow and kDialInRow, registered by
// atom number.
u32 MLGetAppleTalkStats(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetAppleTalkStats, 4); }
u32 MLGetAppleTalkStats2(const MLGetArgs& a) { return MLOpsFrameworkGet(a, MLGetAppleTalkStats2, 4); }

void MLInstallStatsHandlers(const MLHandlerInstaller& install)
{
    // The rows are registered before the handlers are installed, so neither AppleTalk getter can
    // be reached through the installer while its row is absent.
    MLRegisterAtomRow(ATOM_APPLETALK_STATS, &kDdpRow);
    MLRegisterAtomRow(ATOM_APPLETALK_STATS2, &kDialInRow);
    install.get(ML_REQ_GET, ATOM_IPX_STATS, MLGetIpxStats);
    install.get(ML_REQ_GET, ATOM_IP_STATS, MLGetIpStats);
    install.get(ML_REQ_GET, ATOM_TOKEN_RING_STATS, MLGetTokenRingStats);
    install.get(ML_REQ_GET, ATOM_ETHERNET_STATS, MLGetEthernetStats);
    install.get(ML_REQ_GET, ATOM_ENT_4_6_2, MLGetAtom28);
    install.get(ML_REQ_GET, ATOM_APPLETALK_STATS, MLGetAppleTalkStats);
    install.get(ML_REQ_GET, ATOM_APPLETALK_STATS2, MLGetAppleTalkStats2);
}
