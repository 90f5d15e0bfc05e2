// Activity log, serial ports and the maker's groups E.2.1.1 and E.1.12.2 (atoms 31, 32, 33,
// 34, 47): single-function row reads on the engine, and the log's clear.
#include <cstddef>

#include "msglib/core/mlentry.h"
#include "msglib/ops/reply_words.h"
#include "msglib/net/mlframe.h"
#include "msglib/ops/engine_rows.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_stats.h"

namespace {

// The defaults describe a plain 32-bit number, so the tables below spell out width and conversion
// for texts alone.
constexpr MLItem Column(MLOid oid, u16 offset, u16 width = 4, u8 conv = MLC_U32)
{
    return {oid, {offset, width, conv, 0}, 0};
}
// Requests, variants and walks stay null here, because the MLRowReadRow that points to this row
// carries the columns; what is left is the atom, the reply word and the record size.
constexpr MLAtomRow Words(u8 atom, u32* word, ML_COMPLETION completion, u16 size)
{
    return {atom, ML_FORM_REQUESTS, word, completion, size, ML_CLEAR_NONE, nullptr, nullptr, nullptr, 0,
            nullptr, nullptr, 0};
}

// --- atom 31: count E.1.6.1.0, rows E.1.6.3.1.c.n ----------------------------------------------
using AR = ActivityRecord;
// The count has the same field in the record as LogCount fills for each entry, so a row read later
// still carries it.
const MLItem kLogCount[] = {Column(MLEnt({1, 6, 1, 0}), offsetof(AR, entryCount))};
const MLRequestRow kLogScalar = {SNMP_PDU_GET, kLogCount, 1, 0, nullptr, 0, 0, 0};
const MLItem kLogColumns[] = {
    Column(MLEnt({1, 6, 3, 1, 1}), offsetof(AR, entryNumber)),
    Column(MLEnt({1, 6, 3, 1, 2}), offsetof(AR, priority)),
    Column(MLEnt({1, 6, 3, 1, 3}), offsetof(AR, logClass)),
    Column(MLEnt({1, 6, 3, 1, 4}), offsetof(AR, timeStamp)),
    Column(MLEnt({1, 6, 3, 1, 5}), offsetof(AR, column5)),
    Column(MLEnt({1, 6, 3, 1, 6}), offsetof(AR, message), sizeof(AR::message), MLC_TEXT),
    Column(MLEnt({1, 6, 3, 1, 7}), offsetof(AR, port), sizeof(AR::port), MLC_TEXT),
    Column(MLEnt({1, 6, 3, 1, 8}), offsetof(AR, user), sizeof(AR::user), MLC_TEXT),
};

// Every entry record carries the announced count's low 16 bits.
u32 LogCount(ML_TASK* t, const MLRowReadRow&, u8* record)
{
    // The count is taken from the task, where the engine keeps it between the scalar's reply and
    // the rows.
    reinterpret_cast<AR*>(record)->entryCount = t->walkCount;
    return 0;
}

// --- atom 32: E.2.1.1.{1,2,3}.0, rows E.2.1.1.4.1.c.n -------------------------------------------
using ER = Ent211Record;
// The three scalars and the seven columns have separate fields in one record, so a row does not
// overwrite the scalars.
const MLItem kEnt211Scalars[] = {Column(MLEnt({2, 1, 1, 1, 0}), offsetof(ER, scalar1)),
                                 Column(MLEnt({2, 1, 1, 2, 0}), offsetof(ER, scalar2)),
                                 Column(MLEnt({2, 1, 1, 3, 0}), offsetof(ER, scalar3))};
const MLRequestRow kEnt211Scalar = {SNMP_PDU_GET, kEnt211Scalars, 3, 0, nullptr, 0, 0, 0};
const MLItem kEnt211Columns[] = {
    Column(MLEnt({2, 1, 1, 4, 1, 1}), offsetof(ER, column1)),
    Column(MLEnt({2, 1, 1, 4, 1, 2}), offsetof(ER, column2)),
    Column(MLEnt({2, 1, 1, 4, 1, 3}), offsetof(ER, column3), sizeof(ER::column3), MLC_TEXT),
    Column(MLEnt({2, 1, 1, 4, 1, 4}), offsetof(ER, column4)),
    Column(MLEnt({2, 1, 1, 4, 1, 5}), offsetof(ER, column5)),
    Column(MLEnt({2, 1, 1, 4, 1, 6}), offsetof(ER, column6)),
    Column(MLEnt({2, 1, 1, 4, 1, 7}), offsetof(ER, column7)),
};

// --- atoms 33, 34: rs232Number, rs232PortTable ------------------------------------------------
using RR = Rs232PortRecord;
// rs232Number is the number of ports; it shares its record with the columns of rs232PortTable
// below.
const MLItem kRs232Number[] = {Column(MLMib2({10, 33, 1, 0}), offsetof(RR, portCount))};
const MLRequestRow kRs232Scalar = {SNMP_PDU_GET, kRs232Number, 1, 0, nullptr, 0, 0, 0};
const MLItem kRs232Columns[] = {
    Column(MLMib2({10, 33, 2, 1, 1}), offsetof(RR, portIndex)),
    Column(MLMib2({10, 33, 2, 1, 2}), offsetof(RR, portType)),
    Column(MLMib2({10, 33, 2, 1, 3}), offsetof(RR, inSigNumber)),
    Column(MLMib2({10, 33, 2, 1, 4}), offsetof(RR, outSigNumber)),
    Column(MLMib2({10, 33, 2, 1, 5}), offsetof(RR, inSpeed)),
    Column(MLMib2({10, 33, 2, 1, 6}), offsetof(RR, outSpeed)),
};

// --- atom 47: the texts of E.1.12.2.1.1 ---------------------------------------------------------
constexpr u16 kTextBuffer = 546;
// There is no record type for this atom: the text starts at offset 0 of a plain buffer, and its
// width must stay equal to the record size given in kEnt1122Words.
const MLItem kEnt1122Column[] = {Column(MLEnt({1, 12, 2, 1, 1}), 0, kTextBuffer, MLC_TEXT)};

const MLAtomRow kLogWords = Words(ATOM_ACTIVITY_LOG, ML_REPLY_WORD(ATOM_ACTIVITY_LOG),
                                   sizeof(AR));
const MLAtomRow kEnt211Words = Words(ATOM_ENT_2_1_1, ML_REPLY_WORD(ATOM_ENT_2_1_1), sizeof(ER));
const MLAtomRow kRs232Words = Words(ATOM_RS232, ML_REPLY_WORD(ATOM_RS232), sizeof(RR));
const MLAtomRow kEnt1122Words = Words(ATOM_ENT_1_12_2, ML_REPLY_WORD(ATOM_ENT_1_12_2), kTextBuffer);

// The Part's longest log row name is 14 sub-identifiers; the others keep four of instance.
const MLRowReadRow kLogRead = {&kLogWords, &kLogScalar, 0, ML_ROWS_COUNT16, MLEnt({1, 6, 3, 1, 1}), 12,
                                kLogColumns, 8, 14, ML_END_OF_LIST, LogCount};
// The number after the start name is the length of a bare column name: 7 sub-identifiers for the
// enterprise prefix and 6 here make 13. The limit of 17 then leaves four for the instance, while
// the log's 12 and 14 leave two.
const MLRowReadRow kEnt211Read = {&kEnt211Words, &kEnt211Scalar, 0, 0, MLEnt({2, 1, 1, 4, 1, 1}), 13,
                                   kEnt211Columns, 7, 17, ML_END_OF_LIST, nullptr};
// This row and the next differ in ML_ROWS_SCALAR_ONLY alone, so a change to the columns or limits
// belongs in both. The start name ends in instance 0, which the column length of 11 does not
// count: 6 for the MIB-2 prefix and 5 for the column.
const MLRowReadRow kRs232Count = {&kRs232Words, &kRs232Scalar, 9, ML_ROWS_SCALAR_ONLY, MLMib2({10, 33, 2, 1, 1, 0}),
                                   11, kRs232Columns, 6, 15, ML_END_OF_LIST, nullptr};
const MLRowReadRow kRs232Read = {&kRs232Words, &kRs232Scalar, 9, 0, MLMib2({10, 33, 2, 1, 1, 0}),
                                  11, kRs232Columns, 6, 15, ML_END_OF_LIST, nullptr};
// There is no scalar to fetch first, so the scalar row is null and ML_ROWS_NO_GET goes with it.
// The name may grow to BER_MAX_OID, not just four sub-identifiers past the column.
const MLRowReadRow kEnt1122Read = {&kEnt1122Words, nullptr, 0, ML_ROWS_NO_GET, MLEnt({1, 12, 2, 1, 1, 0}), 12,
                                    kEnt1122Column, 1, BER_MAX_OID, ML_END_OF_LIST, nullptr};

} // namespace

u32 MLGetActivityLog(const MLGetArgs& a) { return MLRunRowRead(a, MLGetActivityLog, kLogRead); }
u32 MLGetAtom32(const MLGetArgs& a) { return MLRunRowRead(a, MLGetAtom32, kEnt211Read); }
u32 MLGetRs232(const MLGetArgs& a)
{
    // ATOM_RS232 reads the port count alone; the other atom installed for this function reads the
    // table's rows.
    return MLRunRowRead(a, MLGetRs232, a.atom == ATOM_RS232 ? kRs232Count : kRs232Read);
}
u32 MLGetAtom47(const MLGetArgs& a) { return MLRunRowRead(a, MLGetAtom47, kEnt1122Read); }

// E.1.6.5.0 = 2 in one synchronous exchange; an abandoned exchange is a failed one.
u32 MLClearActivityLog(const MLDeleteEntryArgs& a)
{
    if (!a.address) {
        return ML_ERR_NO_BUFFER;
    }
    SNMP_CONTEXT ctx{};
    ctx.pduType = SNMP_PDU_SET;
    // The value 2 comes from the item itself through MLC_SET_CONST, so MLAddBindings needs no
    // record and is given null.
    const MLItem clear[] = {{MLEnt({1, 6, 5, 0}), {0, 4, MLC_SET_CONST, 2}, 0}};
    u32 r = MLAddBindings(&ctx, clear, 1, nullptr);
    if (r == 0) {
        // The exchange takes set arguments, so the delete request's address, community, timing and
        // cancel check are carried over; the buffers stay null because the binding is already in
        // the context.
        MLSetArgs s{ATOM_ACTIVITY_LOG, a.community, nullptr, nullptr, a.address, a.timeOut, a.retries,
                    a.cancelCheck, nullptr, nullptr};
        r = MLSetExchange(s, &ctx, 0);
    }
    // The bindings are freed on both paths, whether the exchange ran or the binding could not be
    // built, and before the result is translated.
    SnmpFreeVarBinds(&ctx);
    return r == ML_ERR_CANCELLED ? u32{ML_ERR_COMMS} : r;
}

void MLInstallLogHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_ACTIVITY_LOG, MLGetActivityLog);
    // Clearing the log is offered as the delete operation of the same atom that reads it.
    install.deleteEntry(ATOM_ACTIVITY_LOG, MLClearActivityLog);
    install.get(ML_REQ_GET, ATOM_ENT_2_1_1, MLGetAtom32);
    install.get(ML_REQ_GET, ATOM_RS232, MLGetRs232);
    install.get(ML_REQ_GET, ATOM_RS232_ALT, MLGetRs232);
    install.get(ML_REQ_GET, ATOM_ENT_1_12_2, MLGetAtom47);
}
