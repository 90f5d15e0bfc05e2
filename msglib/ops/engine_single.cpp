// The operation engine's single-function forms: reads of a request list and the header walk.
#include <cstring>

#include "msglib/core/mlmem.h"
#include "msglib/ops/engine.h"

namespace {

// Runs reads as re-entrant steps over one task. The first call makes the task through Start; later
// calls find their place in its state (send or wait) and workIndex. A synchronous call loops until
// the read ends, while an asynchronous one returns after a send or a delivered row and is called
// again. MLRunSingleRead goes through a list of requests, and MLRunHeaderWalk fetches a header and
// then walks tables with GetNext. The walk keeps the last instance seen per column slot in the
// task's work array, from which Send builds the next names.
enum : u16 { kSend = 2, kWait = ML_STATE_WAITING };
constexpr u16 kSlots = 16;

MLSingleForm FormOf(const MLAtomRow& s, u8 pdu)
{
    return {s.replyStatus, s.completion, pdu == ML_PDU_NATIVE ? ML_SOCKET_NATIVE : ML_SOCKET_SNMP};
}

// Builds one request into the task and sends it.
u32 Send(ML_TASK* t, const MLAtomRow& s, u8 pdu, const MLItem* items, u8 count, const u8* native, u8 nativeLength,
         const u16* instance)
{
    MLSingleForm form = FormOf(s, pdu);
    t->address.socket = form.socket;
    if (pdu == ML_PDU_NATIVE) {
        std::memcpy(t->request, native, nativeLength);
        t->requestLength = nativeLength;
    } else {
        // The context serves one request after another, so the last reply's bindings go first;
        // whatever is needed from them must be in the record before the next Send.
        SnmpFreeVarBinds(t->snmpContext);
        t->snmpContext->pduType = pdu;
        if (u32 r = MLAddBindings(t->snmpContext, items, count, nullptr, instance)) {
            return r;
        }
    }
    return MLSingleSend(t, form);
}

u32 Start(const MLGetArgs& a, ML_STEP entry, const MLAtomRow& s, u8 firstPdu, ML_TASK** out)
{
    if (!a.resultBuffer || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    if (u32 r = MLSingleStart(a, entry, FormOf(s, firstPdu), out)) {
        return r;
    }
    ML_TASK* t = *out;
    t->atom = s.atom;
    t->workIndex = 0;
    t->state = kSend;
    // Zeroed slots start a walk: the checked columns accept only instances above the stored one,
    // so the first can be 1. Column slot numbers must stay below kSlots.
    t->work = static_cast<u16*>(MLAllocZero(0, kSlots * sizeof(u16)));
    if (!t->work) {
        // The task exists by now and the caller only gets the code, so it has to be released here.
        MLFreeTask(t);
        return ML_ERR_NO_MEMORY;
    }
    t->workLength = kSlots;
    return 0;
}

// Ends without a further callback (the last code was already delivered).
u32 FinishQuiet(ML_TASK* t, u32 result)
{
    t->directCallback = nullptr;
    return MLSingleFinish(t, result, t->callerBuffer);
}

u32 Callback(ML_TASK* t, u32 code)
{
    // No callback counts as the answer 0, so a synchronous walk without one goes on filling rows.
    return t->directCallback ? t->directCallback(code, t->callerBuffer) : 0;
}

u32* CountOf(const MLWalkRow& w, u8* record)
{
    // A table without a count yields null: ReadCount then gives 0 and WriteCount does nothing, so
    // its rows all land in row 0 unless placed by instance.
    return w.countOffset == ML_NO_COUNT ? nullptr : reinterpret_cast<u32*>(record + w.countOffset);
}

u32 ReadCount(const MLWalkRow& w, u8* record)
{
    u32 n = 0;
    if (const u32* c = CountOf(w, record)) {
        std::memcpy(&n, c, 4);
    }
    return n;
}

void WriteCount(const MLWalkRow& w, u8* record, u32 n)
{
    if (u32* c = CountOf(w, record)) {
        std::memcpy(c, &n, 4);
    }
}

// One reply of a header walk: 0x8023 a row, 0x8022 the end of the table, or a failure.
u32 WalkRow(ML_TASK* t, const MLWalkRow& w, u8* record)
{
    const SNMP_VARBIND* vb = t->snmpContext->varBinds;
    if (!MLOidUnder(vb, w.columns[0].oid)) {
        return ML_END_OF_LIST;
    }
    // The count before this row is its index. With rowBase 8, stride 20 and a count of 2, the row
    // is stored at 8 + 2 * 20 = 48.
    u16 row = static_cast<u16>(ReadCount(w, record));
    u8* slot = record + w.rowBase + row * w.rowStride;
    for (u8 i = 0; i < w.count; ++i, vb = vb ? vb->next : nullptr) {
        const MLItem& c = w.columns[i];
        if (!vb) {
            return ML_ERR_SNMP; // fewer bindings than asked
        }
        // Checked columns that answer with the same instance need different slots; in a shared one
        // the second would find its number already stored and fail.
        u16* inst = &t->work[c.flags & ML_COL_SLOT_MASK];
        if (c.flags & ML_COL_NO_CHECK) {
            MLConvert(vb, c.field, slot);
            continue;
        }
        if (!MLOidUnder(vb, c.oid)) {
            if (c.flags & ML_COL_OPTIONAL) {
                continue;
            }
            return ML_END_OF_LIST; // the row stops here and does not count
        }
        u16 k = vb->oid[vb->oidLength - 1];
        if (c.flags & ML_COL_ROW_BY_INSTANCE) {
            if (k < 1 || k > w.maxRows) {
                // An instance outside the rows stores nothing, but with ML_COL_PAST_ROWS the slot
                // still moves up, so the next GetNext asks beyond it.
                if ((c.flags & ML_COL_PAST_ROWS) && k > *inst) {
                    *inst = k; // the walk goes on after it
                }
                continue; // no such row: nothing changes
            }
            if (k <= *inst) {
                return ML_ERR_BAD_VARIABLE;
            }
            *inst = k;
            MLConvert(vb, c.field, record + w.rowBase + (k - 1) * w.rowStride);
            continue;
        }
        // Instances must rise, or a device that repeats a name would keep the walk going for ever.
        // With 4 stored and a room of 32, 5 to 32 pass, while 4 and 33 fail.
        if (k <= *inst || k > w.room) {
            return ML_ERR_BAD_VARIABLE;
        }
        *inst = k;
        if (u32 r = MLConvert(vb, c.field, slot)) {
            return r;
        }
    }
    return w.row ? w.row(t, w, record, row) : ML_MORE_DATA;
}

} // namespace

u32 MLRunHeaderWalk(const MLGetArgs& a, ML_STEP entry, const MLAtomRow& s)
{
    ML_TASK* t = a.task;
    // The PDU and the question whether there is a header come from variant 0 alone, so the other
    // variants' first requests must agree with it.
    const MLRequestRow& header = s.requests[0][0];
    if (a.state == 0 && !t) {
        if (!a.resultBuffer || !a.address) {
            return ML_ERR_NO_BUFFER;
        }
        // This runs before there is a task, so a failure can return with nothing to release.
        if (s.prepare) {
            if (u32 r = s.prepare(nullptr, &a, static_cast<u8*>(a.resultBuffer))) {
                return r;
            }
        }
        if (u32 r = Start(a, entry, s, header.pdu, &t)) {
            return r;
        }
        t->variant = s.variant ? s.variant(t) : 0;
        if (header.count == 0) {
            t->workIndex = 1; // no header: the walks begin at once
        }
    } else if (!t || a.state > 5) {
        return ML_ERR_TASK_NOT_FOUND;
    }
    auto* record = static_cast<u8*>(t->callerBuffer);
    const MLWalkRow& last = s.walks[s.walkCount - 1];
    for (;;) {
        u16 stage = t->workIndex;
        const MLWalkRow* w = stage ? &s.walks[stage - 1] : nullptr;
        if (t->state == kSend) {
            // A full record ends the read without another request: with maxRows 10 the pass after
            // the tenth row delivers the end.
            if (w && !(w->flags & ML_WALK_QUIET) && ReadCount(*w, record) >= w->maxRows) {
                Callback(t, ML_END_OF_LIST); // the record holds no more rows
                return FinishQuiet(t, ML_END_OF_LIST);
            }
            u32 r = w ? Send(t, s, SNMP_PDU_GETNEXT, w->columns, w->count, nullptr, 0, t->work)
                      : Send(t, s, header.pdu, s.requests[t->variant][0].items, s.requests[t->variant][0].count,
                             nullptr, 0, nullptr);
            if (r) {
                return MLSingleFinish(t, r, record);
            }
            t->state = kWait;
            if (t->async) {
                return stage ? u32{ML_MORE_DATA} : 0u;
            }
        }
        u32 r = MLSingleWait(t, FormOf(s, SNMP_PDU_GET));
        if (r == ML_MORE_DATA && t->async) {
            return r;
        }
        if (r == 0) {
            r = MLSingleDecode(t);
        }
        if (r) {
            return MLSingleFinish(t, r, record);
        }
        if (!w) {
            // Cleared before the header is stored, so a header field that lies on the count is not
            // wiped. Only the last table's count is reset here.
            WriteCount(last, record, 0);
            if ((r = MLStoreBindings(t->snmpContext, s.requests[t->variant][0], record)) != 0) {
                return MLSingleFinish(t, r, record);
            }
            t->workIndex = 1;
            t->state = kSend;
            bool always = s.walks[0].flags & ML_WALK_HEADER_TOO;
            if (t->async || always) {
                // Only the answer 1 stops after the header, whereas after a row any non-zero
                // answer does.
                if (Callback(t, ML_MORE_DATA) == 1) {
                    return FinishQuiet(t, always ? 0u : u32{ML_MORE_DATA});
                }
                if (t->async) {
                    return ML_MORE_DATA;
                }
            }
            continue;
        }
        r = WalkRow(t, *w, record);
        t->state = kSend;
        if (r == ML_END_OF_LIST && stage < s.walkCount) {
            ++t->workIndex; // on to the next table, its columns from their start
            // stage counts from 1, so walks[stage] is already the next table. Its slots may hold
            // instances of the table just finished, which would make its first rows look out of
            // order.
            for (u8 i = 0; i < s.walks[stage].count; ++i) {
                t->work[s.walks[stage].columns[i].flags & ML_COL_SLOT_MASK] = 0;
            }
            continue;
        }
        if (r != ML_END_OF_LIST && r != ML_MORE_DATA) {
            return MLSingleFinish(t, r, record);
        }
        if (w->flags & ML_WALK_QUIET) {
            continue;
        }
        u32 answer = Callback(t, r);
        if (!t->async && (w->flags & ML_WALK_SYNC_ROWS_GO_ON)) {
            answer = 0;
        }
        if (r == ML_END_OF_LIST || answer != 0) {
            return FinishQuiet(t, r);
        }
        // Raised only after the callback has let the read go on: during the callback the count is
        // still the index of the row delivered, and a row that stops the read is not counted.
        WriteCount(*w, record, ReadCount(*w, record) + 1);
        if (t->async) {
            return ML_MORE_DATA;
        }
    }
}

u32 MLRunSingleRead(const MLGetArgs& a, ML_STEP entry, const MLAtomRow& s)
{
    ML_TASK* t = a.task;
    if (a.state == 0 && !t) {
        const MLRequestRow& first = s.requests[0][0];
        if (u32 r = Start(a, entry, s, first.pdu, &t)) {
            return r;
        }
        t->variant = s.variant ? s.variant(t) : 0;
        // Cleared before prepare runs, so what prepare puts into the record survives.
        if (s.clear == ML_CLEAR_RECORD) {
            std::memset(t->callerBuffer, 0, s.recordSize);
        }
        if (s.prepare) {
            if (u32 r = s.prepare(t, &a, static_cast<u8*>(t->callerBuffer))) {
                return FinishQuiet(t, r);
            }
        }
    } else if (!t || a.state > 1) {
        return ML_ERR_TASK_NOT_FOUND;
    }
    auto* record = static_cast<u8*>(t->callerBuffer);
    for (;;) {
        const MLRequestRow& q = s.requests[t->variant][t->workIndex];
        if (q.pdu == ML_PDU_END) {
            return MLSingleFinish(t, 0, record);
        }
        if (t->state == kSend) {
            if (u32 r = Send(t, s, q.pdu, q.items, MLRequestItemCount(q, record), q.native, q.nativeLength, nullptr)) {
                return FinishQuiet(t, r); // a request that never went out reports nothing
            }
            t->state = kWait;
            if (t->async) {
                return t->workIndex ? u32{ML_MORE_DATA} : 0u;
            }
        }
        u32 r = MLSingleWait(t, FormOf(s, q.pdu));
        if (r == ML_MORE_DATA && t->async) {
            return r;
        }
        if (r == 0) {
            if (q.pdu == ML_PDU_NATIVE) {
                r = MLStoreNative(q, t->reply, t->replyCheck.length, record);
            } else if ((r = MLSingleDecode(t)) == 0) {
                r = MLStoreBindings(t->snmpContext, q, record);
            }
        }
        // The hook sees the record with this reply already stored. ML_TASK_DONE skips the
        // remaining requests and ends with 0; the two list codes end the read without a further
        // callback.
        if (r == 0 && s.afterRequest) {
            r = s.afterRequest(t, t->workIndex, record);
            if (r == ML_TASK_DONE) {
                return MLSingleFinish(t, 0, record);
            }
            if (r == ML_END_OF_LIST || r == ML_MORE_DATA) {
                return FinishQuiet(t, r);
            }
        }
        if (r) {
            return MLSingleFinish(t, r, record);
        }
        ++t->workIndex;
        t->state = kSend;
    }
}
