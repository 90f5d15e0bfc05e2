// The engine's single-function row reads (see engine_rows.h).
#include "msglib/ops/engine_rows.h"

#include <cstring>

#include "msglib/core/mlmem.h"

namespace {

enum : u16 { kSend = 2, kWait = ML_STATE_WAITING };
// The phase in t->workIndex: kScalar reads a header once, kNext finds the next row's name by
// GetNext, kRow reads that row's columns by Get, then back to kNext. With ML_ROWS_NO_GET the kNext
// reply is stored as the row itself.
enum : u16 { kScalar = 0, kNext = 1, kRow = 2 };
// Work words: the kept name (length, then sub-identifiers), then the start name.
constexpr u16 kKept = 0, kStart = 1 + BER_MAX_OID, kWorkWords = 2 * (1 + BER_MAX_OID);

MLSingleForm FormOf(const MLRowReadRow& s) { return {s.atom->replyStatus, s.atom->completion, ML_SOCKET_SNMP}; }

// A task without a callback answers 0, which the walk takes as "go on".
u32 Callback(ML_TASK* t, u32 code, void* record)
{
    return t->directCallback ? t->directCallback(code, record) : 0;
}

// The callback is dropped first so that MLSingleFinish has none to call: whatever the caller
// should hear has been told by then. Callers return the result at once and don't touch the task
// again.
u32 FinishQuiet(ML_TASK* t, u32 result)
{
    t->directCallback = nullptr;
    return MLSingleFinish(t, result, t->callerBuffer);
}

// A failure of a reply goes to the callback with no record, and ends the read.
u32 Fail(ML_TASK* t, const MLRowReadRow& s, u32 result)
{
    // ML_ROWS_ANSWER_ENDS silences failures of synchronous reads only; an asynchronous caller
    // still hears them.
    bool quiet = (s.flags & ML_ROWS_QUIET_FAILURES) || ((s.flags & ML_ROWS_ANSWER_ENDS) && !t->async);
    if (!quiet) {
        Callback(t, result, nullptr);
    }
    return FinishQuiet(t, result);
}

bool Under(const SNMP_VARBIND* vb, const u16* name, u16 n)
{
    // The length is tested before the compare, so a short name is never read past its end. A
    // missing binding counts as outside.
    return vb && vb->oidLength >= n && std::memcmp(vb->oid, name, n * sizeof(u16)) == 0;
}

// 1 when the binding's name is after the kept one.
bool After(const SNMP_VARBIND* vb, const u16* kept, u16 n)
{
    // Sub-identifiers compare as numbers: after a kept 1.3.9 the name 1.3.10 is later, since 10 >
    // 9. When one name begins the other, only the longer one is later, so an equal name answers
    // false. The binding must not be null; Under has checked that.
    for (u16 i = 0; i < vb->oidLength && i < n; ++i) {
        if (vb->oid[i] != kept[i]) {
            return vb->oid[i] > kept[i];
        }
    }
    return vb->oidLength > n;
}

u32 Build(ML_TASK* t, const MLRowReadRow& s)
{
    SNMP_CONTEXT* ctx = t->snmpContext;
    // This drops the previous reply's bindings too, so the name to go on from must already have
    // been copied by Keep.
    SnmpFreeVarBinds(ctx);
    const u16* kept = t->work + kKept + 1;
    u16 n = t->work[kKept];
    switch (t->workIndex) {
    case kScalar:
        ctx->pduType = SNMP_PDU_GET;
        return MLAddBindings(ctx, s.scalar->items, s.scalar->count, nullptr);
    case kNext: ctx->pduType = SNMP_PDU_GETNEXT; return SnmpAddVarBind(ctx, kept, n, SNMP_NULL, nullptr, 0);
    default: {
        ctx->pduType = SNMP_PDU_GET;
        u16 name[BER_MAX_OID];
        std::memcpy(name, kept, n * sizeof(u16));
        for (u8 i = 0; i < s.count; ++i) {
            const MLOid& c = s.columns[i].oid;
            // Only the column's sub-identifier changes and the instance behind it stays. With
            // prefix 10, index 9 is replaced: a kept name ending 2.7 becomes 3.7 for a column
            // ending in 3. The columns must therefore differ only at that place.
            name[s.prefix - 1] = c.sub[c.length - 1];
            if (u32 r = SnmpAddVarBind(ctx, name, n, SNMP_NULL, nullptr, 0)) {
                return r;
            }
        }
        return 0;
    }
    }
}

// Copies the name into the task so that it outlives the reply. n must not exceed BER_MAX_OID, as
// the start name lies right behind this slot.
void Keep(ML_TASK* t, const u16* name, u16 n)
{
    t->work[kKept] = n;
    std::memcpy(t->work + kKept + 1, name, n * sizeof(u16));
}

// The row's columns into the record, cleared first for a row read.
u32 StoreRow(ML_TASK* t, const MLRowReadRow& s, u8* record)
{
    // With no flags the first name is not compared here; the callers test the prefix before
    // storing. Fewer bindings than s.count still fail the row.
    const MLRequestRow row = {SNMP_PDU_GET, s.columns, s.count, 0, nullptr, 0, 0, 0};
    if (u32 r = MLStoreBindings(t->snmpContext, row, record)) {
        return r;
    }
    return s.fill ? s.fill(t, s, record) : 0;
}

} // namespace

// Points into the task's work words, so the next Keep overwrites it. While `fill` runs it is the
// name of the row being stored.
const u16* MLRowName(const ML_TASK* t, u16* length)
{
    *length = t->work[kKept];
    return t->work + kKept + 1;
}

// The first call, with state 0 and no task, sets the task up; later calls resume from t->state. A
// synchronous read loops here to its end, while an asynchronous one returns after each send and
// whenever no reply has come yet.
u32 MLRunRowRead(const MLGetArgs& a, ML_STEP entry, const MLRowReadRow& s, const u16* start, u16 startLength,
                 bool startWithGet)
{
    ML_TASK* t = a.task;
    if (a.state == 0 && !t) {
        if (!a.resultBuffer || !a.address) {
            return ML_ERR_NO_BUFFER;
        }
        if (u32 r = MLSingleStart(a, entry, FormOf(s), &t)) {
            return r;
        }
        t->atom = s.atom->atom;
        t->key = a.key;
        t->work = static_cast<u16*>(MLAllocZero(0, kWorkWords * sizeof(u16)));
        if (!t->work) {
            MLFreeTask(t);
            return ML_ERR_NO_MEMORY;
        }
        t->workLength = kWorkWords;
        // The start name stays unchanged beside the moving kept name, because its first s.prefix
        // sub-identifiers are the end test for every reply.
        t->work[kStart] = MLBuildOid(s.first, t->work + kStart + 1);
        if (start) {
            Keep(t, start, startLength);
        } else {
            Keep(t, t->work + kStart + 1, t->work[kStart]);
        }
        // A scalar goes first even when a start name is given; the kept name then serves the
        // GetNext that follows. startWithGet counts only together with a start name.
        t->workIndex = s.scalar ? kScalar : start && startWithGet ? kRow : kNext;
        t->state = kSend;
    } else if (!t || a.state > kSend) {
        return ML_ERR_TASK_NOT_FOUND;
    }
    auto* record = static_cast<u8*>(t->callerBuffer);
    bool sent = false;
    for (;;) {
        if (t->state == kSend) {
            u32 r = Build(t, s);
            if (r == 0) {
                r = MLSingleSend(t, FormOf(s));
            }
            if (r) {
                return FinishQuiet(t, r);
            }
            t->state = kWait;
            if (t->async) {
                return a.task || sent ? u32{ML_MORE_DATA} : 0u; // the start's first send answers 0
            }
            sent = true;
        }
        u32 r = MLSingleWait(t, FormOf(s));
        // The state stays kWait, so the next call waits for the same reply and sends nothing
        // twice.
        if (r == ML_MORE_DATA && t->async) {
            return r;
        }
        if (r == 0) {
            r = MLSingleDecode(t);
        }
        if (r == ML_ERR_TIMEOUT && t->workIndex != kScalar) {
            if (t->workIndex == kRow && (s.flags & ML_ROWS_GET_TIMEOUT_TOLD)) {
                Callback(t, r, nullptr);
            }
            return FinishQuiet(t, r); // otherwise a row phase's time-out calls no callback
        }
        if (r) {
            return Fail(t, s, r);
        }
        const SNMP_VARBIND* vb = t->snmpContext->varBinds;
        u16 kept = t->work[kKept];
        switch (t->workIndex) {
        case kScalar: {
            u16 first[ML_OID_MAX];
            u16 n = MLBuildOid(s.scalar->items[0].oid, first);
            // Without scalarPrefix the reply must name exactly the first object; with it,
            // agreement in that many leading sub-identifiers is enough.
            u16 compare = s.scalarPrefix ? s.scalarPrefix : n;
            if (!Under(vb, first, compare) || (!s.scalarPrefix && vb->oidLength != n)) {
                return Fail(t, s, ML_ERR_BAD_VARIABLE);
            }
            if ((r = MLStoreBindings(t->snmpContext, *s.scalar, record)) != 0) {
                return Fail(t, s, r);
            }
            // The scalar row must put its count in the first four bytes of the record. Only the
            // low 16 bits are kept, so 65536 becomes 0 and, under ML_ROWS_COUNT16, ends the read
            // as an empty list.
            u32 count = 0;
            std::memcpy(&count, record, 4);
            t->walkCount = count & 0xFFFFu;
            u32 result = (s.flags & ML_ROWS_SCALAR_ONLY) ? 0u
                         : (s.flags & ML_ROWS_COUNT16) && t->walkCount == 0 ? u32{ML_END_OF_LIST}
                                                                            : u32{ML_MORE_DATA};
            u32 answer = Callback(t, result, record);
            if (result != ML_MORE_DATA) {
                return FinishQuiet(t, result);
            }
            // Only an answer of 1 stops the read after the header; other answers go on to the
            // rows.
            if (answer == 1) {
                return FinishQuiet(t, ML_MORE_DATA);
            }
            t->workIndex = kNext;
            break;
        }
        case kNext:
            // Leaving the prefix is the normal end of the walk. Under ML_ROWS_ANSWER_ENDS a
            // synchronous caller learns it from the return value alone, and an asynchronous one
            // gets the record along with the end code.
            if (!Under(vb, t->work + kStart + 1, s.prefix)) {
                if (!(s.flags & ML_ROWS_ANSWER_ENDS) || t->async) {
                    Callback(t, s.endCode, s.flags & ML_ROWS_ANSWER_ENDS ? record : nullptr);
                }
                return FinishQuiet(t, s.endCode);
            }
            if (vb->oidLength > s.nameRoom || !After(vb, t->work + kKept + 1, kept)) {
                return Fail(t, s, ML_ERR_BAD_VARIABLE); // would address another row or loop
            }
            Keep(t, vb->oid, vb->oidLength);
            if (!(s.flags & ML_ROWS_NO_GET)) {
                t->workIndex = kRow;
                break;
            }
            [[fallthrough]];
        case kRow: {
            // A Get reply may also lie outside the prefix; ML_ROWS_GET_NAMES_ROW decides whether
            // that is a failure or the end of the list.
            if (!Under(vb, t->work + kStart + 1, s.prefix)) {
                if (s.flags & ML_ROWS_GET_NAMES_ROW) {
                    return Fail(t, s, ML_ERR_BAD_VARIABLE);
                }
                Callback(t, s.endCode, nullptr);
                return FinishQuiet(t, s.endCode);
            }
            if ((r = StoreRow(t, s, record)) != 0) {
                return Fail(t, s, r);
            }
            if (s.flags & ML_ROWS_ONE) {
                Callback(t, ML_END_OF_LIST, record);
                return FinishQuiet(t, ML_END_OF_LIST);
            }
            // The flag changes what an answer means. With ML_ROWS_ANSWER_ENDS any non-zero answer
            // ends: 1 gives ML_MORE_DATA, 2 gives ML_END_OF_LIST. Without it 1 gives
            // ML_ERR_CANCELLED, and 2 is ignored and the walk goes on.
            if (u32 answer = Callback(t, ML_MORE_DATA, record); answer != 0) {
                bool ends = s.flags & ML_ROWS_ANSWER_ENDS;
                if (ends || answer == 1) {
                    return FinishQuiet(t, !ends ? u32{ML_ERR_CANCELLED} : answer == 1 ? u32{ML_MORE_DATA}
                                                                                     : u32{ML_END_OF_LIST});
                }
            }
            t->workIndex = kNext;
            break;
        }
        default: return FinishQuiet(t, ML_ERR_TASK_NOT_FOUND);
        }
        // Every phase that goes on arrives here with workIndex already set, so the next turn
        // builds and sends that phase's request.
        t->state = kSend;
        sent = true;
    }
}
