// Atom 29: the scalars E.4.6.3.{1,2}.0, then the rows of E.4.6.3.3.1 into the caller's row, a
// single-function read whose callback hears of every request as it goes out.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/net/mlframe.h"
#include "msglib/core/mlmem.h"
#include "msglib/ops/engine.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_stats.h"
#include "msglib/ops/reply_words.h"
#include "msglib/ops/values.h"

namespace {

using ER = Ent463Result;
using RW = Ent463Row;
constexpr MLItem Col(MLOid oid, u16 offset, u16 width, u8 conv) { return {oid, {offset, width, conv, 0}, 0}; }
const MLItem kScalars[] = {Col(MLEnt({4, 6, 3, 1, 0}), offsetof(ER, scalar1), 4, MLC_U32),
                           Col(MLEnt({4, 6, 3, 2, 0}), offsetof(ER, scalar2), 4, MLC_U32)};
// Send builds its GET straight from kScalars, and this row serves to store the reply, so both must
// list the same items in the same order.
const MLRequestRow kScalarRequest = {SNMP_PDU_GET, kScalars, 2, 0, nullptr, 0, 0, 0};
constexpr MLOid Column(u16 c) { return MLEnt({4, 6, 3, 3, 1, c}); }
// Columns 2 to 9; column 8 goes through the row's pointer (see Column8).
const MLItem kColumns[] = {
    Col(Column(2), offsetof(RW, column2), 4, MLC_U32),  Col(Column(3), offsetof(RW, column3), 4, MLC_OCTETS),
    Col(Column(4), offsetof(RW, column4), 6, MLC_OCTETS), Col(Column(5), offsetof(RW, column5), 2, MLC_LOW16),
    Col(Column(6), offsetof(RW, column6), sizeof(RW::column6), MLC_TEXT), Col(Column(7), offsetof(RW, column7), 4, MLC_U32),
    Col(Column(8), 0, 0, MLC_NONE),                      Col(Column(9), offsetof(RW, column9), 4, MLC_U32),
};
const MLRequestRow kRowRequest = {SNMP_PDU_GETNEXT, kColumns, 8, 0, nullptr, 0, 0, 0};
// The task's work area is 1 + kRoom words: work[0] holds the instance length and work[1] to
// work[4] its sub-identifiers.
constexpr u16 kRoom = 4;
// kLastColumn is a 1-based SNMP error index, not a column number: the eighth binding is column 9.
constexpr u32 kNoSuchName = 2, kLastColumn = 8;

const MLSingleForm kForm = {&g_mlReplyWords[ATOM_ENT_4_6_3], MLStoreReplyWord<ATOM_ENT_4_6_3>, ML_SOCKET_SNMP};
enum : u16 { kScalar = 0, kRow = 1 };

// With no callback set this gives 0, so nothing is cancelled; the one answer its callers act on is
// 1.
u32 Callback(ML_TASK* t, u32 code, void* record) { return t->directCallback ? t->directCallback(code, record) : 0; }
u32 Finish(ML_TASK* t, u32 result)
{
    // The callback is dropped first, so nothing that runs during the finish can reach it through
    // the task.
    t->directCallback = nullptr;
    return MLSingleFinish(t, result, t->callerBuffer);
}

u32 Send(ML_TASK* t)
{
    // The list still holds the previous reply here, so a row must be stored and its instance
    // copied to work before Send runs.
    SnmpFreeVarBinds(t->snmpContext);
    u32 r = 0;
    if (t->workIndex == kScalar) {
        t->snmpContext->pduType = SNMP_PDU_GET;
        r = MLAddBindings(t->snmpContext, kScalars, 2, nullptr);
    } else {
        t->snmpContext->pduType = SNMP_PDU_GETNEXT;
        for (u8 i = 0; r == 0 && i < 8; ++i) {
            u16 name[BER_MAX_OID];
            // The row's instance is appended to the bare column. With work = {1, 0} column 2 is
            // asked as E.4.6.3.3.1.2.0, and GETNEXT answers with the first instance after 0; once
            // a row with instance 5 is taken, work is {1, 5} and the next request continues from
            // there.
            u16 n = MLBuildOid(kColumns[i].oid, name, t->work + 1, t->work[0]);
            r = SnmpAddVarBind(t->snmpContext, name, n, SNMP_NULL, nullptr, 0);
        }
    }
    return r ? r : MLSingleSend(t, kForm);
}

// A row: the first name in column 2 and after the last instance; 0x8022 when it is not.
u32 TakeRow(ML_TASK* t, ER* result)
{
    const SNMP_VARBIND* vb = t->snmpContext->varBinds;
    // This both checks the reply and moves the walk on, so it comes before the test for a null
    // row: without the new instance the next request would ask for the same row again.
    if (u32 r = MLTakeWideInstance(vb, kColumns[0].oid, kRoom, t->work)) {
        return r;
    }
    if (!result->row) {
        return 0;
    }
    auto* row = reinterpret_cast<u8*>(result->row);
    if (u32 r = MLStoreBindings(t->snmpContext, kRowRequest, row)) {
        return r;
    }
    const SNMP_VARBIND* col8 = vb;
    // The list starts at column 2, so six steps lead to column 8; a shorter list ends the loop
    // with null.
    for (int i = 0; col8 && i < 6; ++i) {
        col8 = col8->next;
    }
    if (result->row->column8Target && col8) { // a null target is not written through
        // The low 16 bits are kept, so 0x12345 is stored as 0x2345. They go in as two bytes at
        // offset 4 of the target, and memcpy makes no demand on its alignment.
        u16 low = static_cast<u16>(SnmpVarBindInteger(col8));
        std::memcpy(reinterpret_cast<u8*>(result->row->column8Target) + 4, &low, 2);
    }
    return 0;
}

} // namespace

u32 MLGetAtom29(const MLGetArgs& a)
{
    ML_TASK* t = a.task;
    // The function is its own step routine: state 0 without a task starts the read, and a later
    // call with a task skips to the wait.
    if (a.state == 0 && !t) {
        if (!a.resultBuffer || !a.address) {
            return ML_ERR_NO_BUFFER;
        }
        if (u32 r = MLSingleStart(a, MLGetAtom29, kForm, &t)) {
            return r;
        }
        t->atom = ATOM_ENT_4_6_3;
        t->work = static_cast<u16*>(MLAllocZero(0, (1 + kRoom) * sizeof(u16)));
        if (!t->work) {
            MLFreeTask(t);
            return ML_ERR_NO_MEMORY;
        }
        t->work[0] = 1; // instance 0
        t->workIndex = kScalar;
        if (u32 r = Send(t)) {
            return Finish(t, r);
        }
        if (t->async) {
            return 0;
        }
    } else if (!t) {
        return ML_ERR_TASK_NOT_FOUND;
    }
    auto* result = static_cast<ER*>(t->callerBuffer);
    for (;;) {
        u32 r = MLSingleWait(t, kForm);
        if (r == ML_MORE_DATA && t->async) {
            return r;
        }
        if (r == 0) {
            r = MLSingleDecode(t);
        }
        if (t->workIndex == kScalar) {
            if (r == 0) {
                r = MLStoreBindings(t->snmpContext, kScalarRequest, reinterpret_cast<u8*>(result));
            }
            if (Callback(t, r, nullptr) == 1) { // the walk goes on whatever the scalars gave
                return Finish(t, ML_ERR_CANCELLED);
            }
            // The phase changes before the Send below, which chooses between GET and GETNEXT by
            // it.
            t->workIndex = kRow;
        } else {
            // The table's end shows as noSuchName on the eighth binding; the same error at another
            // index reaches the callback as a failure.
            if (r == ML_ERR_SNMP + kNoSuchName && t->snmpContext->errorIndex == kLastColumn) {
                r = ML_END_OF_LIST;
            } else if (r == 0) {
                r = TakeRow(t, result);
                // A stored row turns into ML_MORE_DATA, which tells the callback that more follows
                // and keeps the loop going past the test below.
                r = r == 0 ? u32{ML_MORE_DATA} : r;
            }
            if (Callback(t, r, result) == 1) {
                return Finish(t, ML_ERR_CANCELLED);
            }
            if (r != ML_MORE_DATA) {
                return Finish(t, r);
            }
        }
        if (u32 e = Send(t)) {
            return Finish(t, e);
        }
        if (Callback(t, ML_MORE_DATA, nullptr) == 1) { // a row request went out
            return Finish(t, ML_ERR_CANCELLED);
        }
        if (t->async) {
            return ML_MORE_DATA;
        }
    }
}

void MLInstallEnt463Handlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_ENT_4_6_3, MLGetAtom29);
}
