// The operation engine: device operations as table rows over one set of steps.
//
// An atom is written as rows, not code:
//
//   MLOid     {root, length, {sub-identifiers}}: root ML_ROOT_ENT puts the maker's prefix
//             1.3.6.1.4.1.<ML_ENTERPRISE_NUMBER> in front (E.x.y), ML_ROOT_MIB2 1.3.6.1.2.1.
//             Identifiers are built in the task's own memory; a row is never changed.
//   MLField   {offset, width, conv, arg}: where a value goes in the record (or, for native
//             replies, where it comes from in the reply) and the converter that moves it.
//             Every conversion is one case of MLConvert; `arg` is the converter's parameter
//             (the version form, a mask). For sets the same field says what is sent.
//   MLItem    {oid, field, flags}: one binding of a request.
//   MLRequestRow {pdu, items, count, flags, native, nativeLength, minReply, condOffset}: one
//             request. Flags: ML_REQ_CHECK_FIRST (the first binding of the reply must name the
//             first object, else 0x802B), ML_REQ_LAST_IF (the last item only when the record
//             byte at condOffset is 1 and the next one not 0). Fewer bindings than asked give
//             0x8010. A native request names its code bytes and the shortest reply it reads
//             (shorter: 0x8010); its items are reply fields. A variant's list ends with
//             ML_REQUESTS_END.
//   MLWalkRow {columns, count, rowBase, rowStride, maxRows, countOffset, room, flags, row}:
//             a GetNext walk: the columns (offsets inside the row slot), the row slot of row
//             i at rowBase + i * rowStride, the row counter at countOffset (u32; ML_NO_COUNT
//             for none), the largest instance the task takes (`room`) and the row hook. The
//             walk ends with 0x8022 when the first binding leaves the first column's prefix
//             (the end prefix). Each column has an instance slot (MLItem.flags low nibble); a
//             walk goes on from the instance returned, and a name that does not increase or an
//             instance above `room` ends it with 0x802B. At most maxRows rows are kept.
//   MLAtomRow {atom, form, replyStatus, completion, recordSize, clear, variant, requests,
//             walks, walkCount, prepare, afterRequest, dataTag}: what one atom does. `clear`
//             says what is cleared before the reply is stored (ML_CLEAR_RECORD: the whole
//             record; ML_CLEAR_NONE). `variant` picks the row of `requests` (one request list
//             per variant). Framework gets register their row with MLRegisterAtomRow, framework
//             sets with MLRegisterSetRow (the step finds it by the task's atom); single-function
//             handlers pass theirs to MLRunSingleRead or MLRunHeaderWalk.
//
// The three walk forms:
//   1. Header then GetNext of columns (MLRunHeaderWalk, single-function): one header request,
//      then the walks in order; the caller's whole result buffer goes to the direct callback
//      with 0x8023 per row and 0x8022 at the end; any non-zero answer ends with 0x8023.
//   2. GetNext to a row, then Get of it (ML_FORM_ROW_WALK, framework): GetNext of the first
//      column of walks[0] finds the next instance, a Get of every column at that instance
//      reads the row into the task's extra record, which goes to the item callback under the
//      atom row's dataTag.
//   3. The framework column walk (ML_FORM_COLUMN_WALK): GetNext of all columns of walks[0]
//      at once, one row per reply, each row to the item callback under the row table's dataTag.
//   Rows of forms 2 and 3 are recordSize bytes, cleared before each row; columns' offsets are
//   inside that row.
//
// Quirks are flags or small hooks (`prepare`, `afterRequest`, `row`); the handlers that the
// console calls are thin entries that name their row.
#pragma once
#include <initializer_list>

#include "msglib/net/mlframe.h"
#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"
#include "msglib/records.h"
#include "msglib/snmp/snmp.h"

enum : u8 { ML_ROOT_ENT = 0, ML_ROOT_MIB2 = 1 };
constexpr u16 ML_OID_MAX = 32;

struct MLOid {
    u8 root;
    u8 length;
    u16 sub[14];
};

// E.x.y and 1.3.6.1.2.1.x rows: MLEnt({1, 11, 11, 0}), MLMib2({1, 3, 0}).
constexpr MLOid MLRootOid(u8 root, std::initializer_list<u16> subs)
{
    MLOid o{root, static_cast<u8>(subs.size()), {}};
    u8 i = 0;
    for (u16 v : subs) {
        o.sub[i++] = v;
    }
    return o;
}
constexpr MLOid MLEnt(std::initializer_list<u16> subs) { return MLRootOid(ML_ROOT_ENT, subs); }
constexpr MLOid MLMib2(std::initializer_list<u16> subs) { return MLRootOid(ML_ROOT_MIB2, subs); }

// Converters (MLField.conv).
enum MLConv : u8 {
    MLC_NONE = 0,    // asked for, not stored
    MLC_U32,         // the value as a u32 (INTEGER family)
    MLC_LOW16,       // low 16 bits into a u16
    MLC_LOW8,        // low 8 bits into a u8
    MLC_CENTI,       // hundredths to seconds (u32 / 100)
    MLC_TEXT,        // octets, cut to width - 1, NUL-terminated
    MLC_TEXT_SET,    // as MLC_TEXT, only when the value is not empty
    MLC_PADDED,      // width - 1 spaces, the value over them, NUL last
    MLC_VERSION,     // arg: ML_VER_*; width 5 all, 4 without the third number, 3 the first three
    MLC_HW_NUMBER,   // 4 bytes: low 8 bits of the value, 0, 0, space
    MLC_BOOT_PROM,   // u16: 1 when bit 23 of the value is set, else 2
    MLC_OPMODE_SNMP, // u32 mode from the low 8 bits of an INTEGER (1, 2, else 4)
    // Native replies (field.offset is the reply offset; `arg` the record offset).
    MLC_RAW,         // width bytes copied to the record at arg
    MLC_NATIVE_VERSION, // block bytes p0..p3 (ML_VER_BLOCK) to width version bytes at arg
    MLC_NATIVE_STATUS_VERSION, // p0 p1 stage-table(p2) p3 to 4 bytes at arg
    MLC_NATIVE_HARDWARE, // block bytes 54 and 65: b54 & 15, (b54 & 15) * 10, 0, b65 to 4 bytes at arg
    MLC_NATIVE_BE32, // a big-endian u32 to a u32 at arg
    MLC_NATIVE_NAME, // a length byte and that many characters to a text of `width` at arg
    MLC_OPMODE_INDEX,// reply byte: mode index 0..5 (else 4) to a u32 at arg
    MLC_BAP_STATUS,  // reply byte 0 not 0: 0x803B
    // Set values (what is sent for the record's field).
    MLC_SET_INTEGER, // INTEGER of the u32 at offset
    MLC_SET_TICKS,   // TimeTicks of the u32 at offset
    MLC_SET_STRING,  // OCTET STRING of the text at offset (at most width - 1); with arg: arg
                     // bytes, or an empty string when all of them are 0
    MLC_SET_CONST,   // INTEGER of arg
};

enum MLVersionForm : u8 {
    ML_VER_OCTETS = 0,  // 5 bytes q0..q4: q0 q1 q2 letter(q3) q4
    ML_VER_NUMBER,      // INTEGER v: v/100 v%100 0 "." 0
    ML_VER_OLD,         // first generation p0..p3: p3 p2 0 letter(p1) p0
    ML_VER_OLD_TABLE,   // as ML_VER_OLD with the letter from the stage table
    ML_VER_BLOCK,       // native block p0..p3: p0 p1 0 letter(p2) p3
};

struct MLField {
    u16 offset;
    u16 width;
    u8 conv;
    u16 arg;
};

// MLItem.flags
enum : u8 {
    ML_COL_SLOT_MASK = 0x0F,  // walks: the instance slot of the column
    ML_COL_NO_CHECK = 0x10,   // walks: the value is taken without looking at its name
    ML_COL_OPTIONAL = 0x20,   // walks: a binding outside the column leaves the row counted
    ML_COL_ROW_BY_INSTANCE = 0x40, // walks: the value goes to row (instance - 1), 1..maxRows
    ML_COL_PAST_ROWS = 0x80,  // with ML_COL_ROW_BY_INSTANCE: an instance past the rows is passed over
    ML_ITEM_INSTANCE_AT_ARG = 0x80, // requests: one more sub-identifier, the u16 at record + arg
};

struct MLItem {
    MLOid oid;
    MLField field;
    u8 flags;
};

enum : u8 { ML_PDU_NATIVE = 0, ML_PDU_END = 0xFF };
enum : u8 {
    ML_REQ_CHECK_FIRST = 0x01, // the reply's first name must be the first object
    ML_REQ_LAST_IF = 0x02,     // the last item only when record[condOffset] is 1 and the next byte not 0
};

// The end of a variant's request list.
#define ML_REQUESTS_END MLRequestRow{ML_PDU_END, nullptr, 0, 0, nullptr, 0, 0, 0}

struct MLRequestRow {
    u8 pdu;              // SNMP_PDU_GET, SNMP_PDU_GETNEXT, SNMP_PDU_SET or ML_PDU_NATIVE
    const MLItem* items; // SNMP bindings; for native requests the reply fields
    u8 count;
    u8 flags;
    const u8* native;    // native request bytes
    u8 nativeLength;
    u16 minReply;        // native: shortest reply read
    u16 condOffset;      // ML_REQ_LAST_IF
};

constexpr u16 ML_NO_COUNT = 0xFFFF;

struct MLWalkRow;
// Row hook of a walk: called with the reply's bindings after the columns were stored; answers
// 0x8023 (row kept), 0x8022 (end) or a failure. Null: the row counts when every column matched.
using ML_ROW_HOOK = u32 (*)(ML_TASK* task, const MLWalkRow& walk, u8* record, u16 row);

enum : u8 {
    ML_WALK_QUIET = 0x01,  // rows go to no callback and do not count
    ML_WALK_WIDE = 0x02,   // form 3: one instance of up to `room` sub-identifiers after the first
                           // column's name, asked for every column; it starts as startZeros zeros
    ML_WALK_HEADER_TOO = 0x04, // first walk: the header goes to the callback in both modes, and an
                               // answer of 1 to it ends the read with 0
    ML_WALK_SYNC_ROWS_GO_ON = 0x08, // synchronous rows: the callback's answer is not examined
};

struct MLWalkRow {
    const MLItem* columns;
    u8 count;
    u16 rowBase;
    u16 rowStride;
    u8 maxRows;
    u16 countOffset;
    u16 room;        // largest instance the task takes (ML_WALK_WIDE: its sub-identifiers)
    u8 flags;
    ML_ROW_HOOK row; // form 3: also answers 0 for a step that delivers no record
    u8 startZeros = 0; // ML_WALK_WIDE: sub-identifiers of the first instance (0: one)
};

enum : u8 { ML_CLEAR_NONE = 0, ML_CLEAR_RECORD = 1 };
enum : u8 { ML_FORM_REQUESTS = 0, ML_FORM_ROW_WALK = 1, ML_FORM_COLUMN_WALK = 2 };

struct MLAtomRow;
using ML_VARIANT_HOOK = u16 (*)(const ML_TASK* task);
// Called before the first request (state 0): may fill the record or refuse with a result.
using ML_PREPARE_HOOK = u32 (*)(ML_TASK* task, const MLGetArgs* args, u8* record);
// Called after a request's reply was stored: answers 0 to go on, ML_TASK_DONE to end with 0;
// in one-request reads ML_END_OF_LIST or ML_MORE_DATA ends with that code and no callback.
using ML_AFTER_HOOK = u32 (*)(ML_TASK* task, u16 request, u8* record);

struct MLAtomRow {
    u8 atom;
    u8 form;                                // framework step: ML_FORM_*
    u32* replyStatus;
    ML_COMPLETION completion;
    u16 recordSize;
    u8 clear;
    ML_VARIANT_HOOK variant;                // null: variant 0
    const MLRequestRow* const* requests;   // per variant: requests, ended by a null pdu
    const MLWalkRow* walks;                // form 1 walks after the header
    u8 walkCount;
    ML_PREPARE_HOOK prepare;
    ML_AFTER_HOOK afterRequest;
    u16 dataTag;                            // forms 2 and 3: tag of the delivered rows
};

// The table of an atom as the handlers registered it (framework steps find theirs by atom):
// one for the gets, one for the framework sets.
void MLRegisterAtomRow(u8 atom, const MLAtomRow* row);
const MLAtomRow* MLAtomRowOf(u8 atom);
void MLRegisterSetRow(u8 atom, const MLAtomRow* row);
const MLAtomRow* MLSetRowOf(u8 atom);

// Identifiers.
u16 MLBuildOid(const MLOid& oid, u16* out, const u16* instance = nullptr, u16 instanceCount = 0);
// 1 when the binding's name equals the identifier (all of it).
int MLOidEquals(const SNMP_VARBIND* vb, const MLOid& oid);
// 1 when the binding's name lies under the identifier and has exactly one more sub-identifier.
int MLOidUnder(const SNMP_VARBIND* vb, const MLOid& oid);

// The instance after a column's name, of up to `room` sub-identifiers, going on from the kept one
// (kept[0] its length, then its sub-identifiers): 0, 0x8022 outside the column, or 0x802B.
u32 MLTakeWideInstance(const SNMP_VARBIND* vb, const MLOid& column, u16 room, u16* kept);

// Values.
u32 MLConvert(const SNMP_VARBIND* vb, const MLField& f, u8* record);
u32 MLConvertNative(const u8* reply, u16 length, const MLField& f, u8* record);
// Adds the request's bindings: NULL values for gets, the record's values for sets.
u32 MLAddBindings(SNMP_CONTEXT* ctx, const MLItem* items, u8 count, const u8* record,
                  const u16* instance = nullptr);
// Items a request sends for a record (ML_REQ_LAST_IF may leave the last one out).
u8 MLRequestItemCount(const MLRequestRow& q, const u8* record);
// Stores a native reply's fields: 0, or 0x8010 for a reply shorter than the request reads.
u32 MLStoreNative(const MLRequestRow& q, const u8* reply, u16 length, u8* record);
// Stores a reply's bindings in item order: 0, 0x8010 (fewer bindings than asked or a value of
// the wrong kind) or 0x802B (first name check).
u32 MLStoreBindings(const SNMP_CONTEXT* ctx, const MLRequestRow& req, u8* record);

// Version helpers and stage letters.
SoftwareVersion MLVersionFromOctets(const u8* q, u16 length);
SoftwareVersion MLVersionFromNumber(u32 v);
SoftwareVersion MLVersionFromBlock(const u8* p);
SoftwareVersion MLVersionFromOldOctets(const u8* p, u16 length);
char MLVersionStageLetter(u16 code);
char MLStageTableLetter(u8 code); // top three bits: " dab." then NUL

// Requests of a framework get task run in order (state 1 builds request workIndex, 2 awaits
// and stores it).
u32 MLRunRequests(ML_TASK* task);
// Framework entry with the atom's row (the task's step finds it by atom).
u32 MLOpsFrameworkGet(const MLGetArgs& args, ML_STEP entry, u16 workLength = 16);
// A synchronous framework run for a set: no entry, no record callback.
u32 MLOpsFrameworkSet(const MLSetArgs& args, u8 atom, void* record, u16 workLength = 16);

// Form 1: a single-function header walk (atoms 6, 13, 35 and the like).
u32 MLRunHeaderWalk(const MLGetArgs& args, ML_STEP entry, const MLAtomRow& row);
// Forms 2 and 3: the framework steps of the walk forms.
u32 MLRunRowWalk(ML_TASK* task);
u32 MLRunColumnWalk(ML_TASK* task);

// Single-function reads of one request (native or SNMP) into the caller's buffer.
u32 MLRunSingleRead(const MLGetArgs& args, ML_STEP entry, const MLAtomRow& row);

// One synchronous SNMP set of a request row with the record's values (request-id 0).
u32 MLOpsSetRequest(const MLSetArgs& args, const MLRequestRow& req, const u8* record,
                    const u16* instance = nullptr);
// One synchronous native exchange to socket 0x829D with the driver's defaults and the cancel
// check: 0 or the driver's code; *replyLength is the length received.
u32 MLOpsNativeExchange(const ML_ADDRESS* address, const u8* request, u16 length, u8* reply, u16* replyLength,
                        ML_CANCEL_CHECK cancel);
