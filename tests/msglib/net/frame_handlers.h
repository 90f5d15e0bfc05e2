// Handlers of both forms written on the request framework, as the device operations are:
// a framework get of one object, a framework GetNext walk down one column, and a
// single-function get. Shared by the framework's tests and its benchmark.
#pragma once
#include <cstring>
#include <vector>

#include "msglib/core/mlentry.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/net/mlframe.h"

namespace framehandlers {

// Each handler has its own atom under ML_REQ_GET, so a test picks the form it wants by atom alone
// and all three can be registered at once.
constexpr u8 kAtomGet = ATOM_IPX_STATS;     // test handlers live in atoms the library leaves empty
constexpr u8 kAtomWalk = ATOM_IP_ROUTES;
constexpr u8 kAtomSingle = ATOM_IP_STATS;

inline const u16 kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
inline const u16 kSysDescr[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
inline const u16 kTable[] = {1, 3, 6, 1, 4, 1, 26490, 99, 1, 1}; // column of three rows .1 .2 .3


// --- a framework get: one object into a u32 record ---------------------------------------
inline u32 g_getWord = 0;
// The status lands in the word that GetStep puts in t->replyStatus, which links the driver's
// completion to the waiting task. There is one word per handler, so two gets of this form must not
// be in flight together.
inline u32 GetCompletion(u32 status, IPX_REQUEST_BLOCK*)
{
    g_getWord = status;
    return 0;
}
// This name has ten parts where kSysUpTime and kSysDescr have nine, so g_getOidLength must be
// changed together with g_getOid.
inline const u16 kScalar[] = {1, 3, 6, 1, 4, 1, 26490, 99, 2, 0};
inline const u16* g_getOid = kSysUpTime;
inline u16 g_getOidLength = 9;
inline u32 BuildGet(ML_TASK* t, void*)
{
    return SnmpAddVarBind(t->snmpContext, g_getOid, g_getOidLength, SNMP_NULL, nullptr, 0);
}
inline u32 ParseGet(ML_TASK* t, void* record)
{
    *static_cast<u32*>(record) = SnmpVarBindInteger(t->snmpContext->varBinds);
    return 0;
}
// State moves to 1 only after the request is built. A non-zero result from the send leaves it
// there, so the next step resumes at the send and does not build a second request. State 99 is set
// before parsing, so a later step answers ML_TASK_DONE even if the parse failed.
inline u32 GetStep(ML_TASK* t)
{
    switch (t->state) {
    case 0:
        t->replyStatus = &g_getWord;
        t->pduType = SNMP_PDU_GET;
        if (u32 r = MLBuildSnmpRequest(t, nullptr, BuildGet)) {
            return r;
        }
        t->state = 1;
        [[fallthrough]];
    case 1: {
        if (u32 r = MLSendRequest(t->async, t, GetCompletion)) {
            return r;
        }
        t->state = 99;
        return MLParseSnmpReply(t, t->callerBuffer, ParseGet);
    }
    default: return ML_TASK_DONE;
    }
}
inline u32 GetEntry(const MLGetArgs& a) { return MLFrameworkEntry(a, GetEntry, {GetStep, 0, 0}); }

// --- a framework walk: GetNext down one column, rows handed to the item callback -----------
inline u32 g_walkWord = 0;
inline u32 WalkCompletion(u32 status, IPX_REQUEST_BLOCK*)
{
    g_walkWord = status;
    return 0;
}
// The first request names the bare column, ten parts, and GetNext answers with row .1. Later
// requests append the index kept in t->work[0]: after row .2 the name ends in .2 and the answer is
// row .3.
inline u32 BuildWalk(ML_TASK* t, void*)
{
    u16 oid[11];
    std::memcpy(oid, kTable, sizeof kTable);
    u16 n = 10;
    if (t->workIndex) {
        oid[n++] = t->work[0];
    }
    return SnmpAddVarBind(t->snmpContext, oid, n, SNMP_NULL, nullptr, 0);
}
inline u32 ParseWalk(ML_TASK* t, void* record)
{
    const SNMP_VARBIND* vb = t->snmpContext->varBinds;
    // An answer outside the column ends the walk. After row .3 the test router's next object is
    // 26490.99.2.0, which has ten parts instead of eleven, so the length check already rejects it.
    if (!vb || vb->oidLength != 11 || std::memcmp(vb->oid, kTable, sizeof kTable) != 0) {
        return ML_END_OF_LIST;
    }
    t->work[0] = vb->oid[10];
    t->workIndex = 1;
    *static_cast<u32*>(record) = SnmpVarBindInteger(vb);
    return 0;
}
inline u32 WalkStep(ML_TASK* t)
{
    switch (t->state) {
    case 0:
        t->replyStatus = &g_walkWord;
        t->pduType = SNMP_PDU_GETNEXT;
        t->item.dataTag = 19;
        t->state = 1;
        [[fallthrough]];
    case 1:
        // Cleared before each request, so that the notices after the last row carry no record;
        // ItemCallback tells rows from notices by this pointer.
        t->item.record = nullptr;
        if (u32 r = MLBuildSnmpRequest(t, nullptr, BuildWalk)) {
            return r;
        }
        t->state = 2;
        [[fallthrough]];
    case 2: {
        if (u32 r = MLSendRequest(t->async, t, WalkCompletion)) {
            return r;
        }
        u32 r = MLParseSnmpReply(t, t->extra, ParseWalk);
        if (r == ML_END_OF_LIST) {
            // The end of the list is reported once; the step after it falls to the default case
            // and reports ML_TASK_DONE.
            t->state = 99;
            return r;
        }
        if (r) {
            return r;
        }
        // The row lives in t->extra and the next reply overwrites it, so a callback must copy what
        // it wants to keep.
        t->item.record = t->extra;
        t->state = 1;
        return 0;
    }
    default: return ML_TASK_DONE;
    }
}
inline u32 WalkEntry(const MLGetArgs& a) { return MLFrameworkEntry(a, WalkEntry, {WalkStep, 4, sizeof(u32)}); }

struct Seen {
    u32 code;
    bool withRecord;
    u32 value;
};
inline std::vector<Seen> g_seen;
inline u32 g_stopAt = 0; // answer 1 at this row (1-based); 0 never
// Rows are counted over the whole of g_seen, so it must be cleared before each walk that uses
// g_stopAt. Calls without a record are noted with value 0 and never stop the walk.
inline u32 ItemCallback(u32 result, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    bool rec = item->record != nullptr;
    g_seen.push_back({result, rec, rec ? *static_cast<u32*>(item->record) : 0});
    if (rec && g_stopAt) {
        u32 rows = 0;
        for (const Seen& s : g_seen) {
            rows += s.withRecord;
        }
        return rows == g_stopAt ? 1 : 0;
    }
    return 0;
}

// --- a single-function get ---------------------------------------------------------------
inline u32 g_singleWord = 0;
inline u32 SingleCompletion(u32 status, IPX_REQUEST_BLOCK*)
{
    g_singleWord = status;
    return 0;
}
inline const MLSingleForm kSingle{&g_singleWord, SingleCompletion, ML_SOCKET_SNMP};
// The same function starts the request and serves as its later steps. State 0 creates the task and
// sends; any other state goes straight to the wait with the task it was given. Once the task
// exists, every final result leaves through MLSingleFinish.
inline u32 SingleGet(const MLGetArgs& a)
{
    ML_TASK* t = a.task;
    if (a.state == 0) {
        if (u32 r = MLSingleStart(a, SingleGet, kSingle, &t)) {
            return r;
        }
        t->snmpContext->pduType = SNMP_PDU_GET;
        SnmpAddVarBind(t->snmpContext, kSysUpTime, 9, SNMP_NULL, nullptr, 0);
        if (u32 r = MLSingleSend(t, kSingle)) {
            return MLSingleFinish(t, r, nullptr);
        }
        if (a.async) {
            return 0;
        }
    } else if (!t) {
        return ML_ERR_BAD_TASK_ID;
    }
    u32 r = MLSingleWait(t, kSingle);
    // Still waiting is no failure for an asynchronous task: returning 0 without MLSingleFinish
    // keeps it for its next step.
    if (r == ML_MORE_DATA && t->async) {
        return 0;
    }
    if (r) {
        return MLSingleFinish(t, r, nullptr);
    }
    r = MLSingleDecode(t);
    if (r == 0 && t->callerBuffer) {
        *static_cast<u32*>(t->callerBuffer) = SnmpVarBindInteger(t->snmpContext->varBinds);
    }
    return MLSingleFinish(t, r, t->callerBuffer);
}
inline std::vector<u32> g_direct;
// Ignores its pointer, because this form hands MLSingleFinish the caller's plain u32 buffer and
// not the VARIABLE_CONFIG_ITEM that ItemCallback expects.
inline u32 DirectCallback(u32 result, void*)
{
    g_direct.push_back(result);
    return 0;
}


} // namespace framehandlers
