// The operation engine's identifiers, converters, bindings and request runners.
#include "msglib/ops/engine.h"
#include "msglib/ops/values.h"

#include <cstring>

#include "msglib/mlconstants.h"
#include "msglib/core/mlmem.h"
#include "msglib/records.h"

namespace {

// Runs table-driven requests: rows registered by atom describe object names, record fields and
// converters, and the runners turn them into SNMP or native exchanges. The framework entries hand
// a step function to the task framework; it looks up the atom's row and goes to RunRequests or
// Walk. Requests are built by MLAddBindings or copied from the row, and replies pass through
// MLConvert or MLConvertNative into a record. Progress between steps lives in the task (state,
// variant, workIndex, work), so a step can return and be resumed. Rows must be registered before
// their atom is used.
const MLAtomRow* g_atomRows[ML_ATOM_COUNT] = {};
const MLAtomRow* g_setRows[ML_ATOM_COUNT] = {};

// The width decides the layout: 5 bytes take everything, 4 leave out the third number, and fewer
// take the leading numbers. Version 5.2.1, stage '.', revision 7 becomes 5, 2, '.', 7 at width 4,
// and 5, 2 at width 2.
void PutVersion(u8* out, const SoftwareVersion& v, u16 width)
{
    const u8 all[5] = {v.major, v.minor, v.third, static_cast<u8>(v.stage), v.revision};
    if (width >= 5) {
        std::memcpy(out, all, 5);
    } else if (width == 4) {
        const u8 four[4] = {v.major, v.minor, static_cast<u8>(v.stage), v.revision};
        std::memcpy(out, four, 4);
    } else {
        std::memcpy(out, all, width);
    }
}

// Value bytes of an octet binding, length 0 for anything else.
u16 Octets(const SNMP_VARBIND* vb, const u8** bytes)
{
    if (!vb || vb->valueType != SNMP_OCTET_STRING || !vb->value) {
        *bytes = nullptr;
        return 0;
    }
    *bytes = static_cast<const u8*>(vb->value);
    return vb->valueLength;
}

u16 Count(const SNMP_CONTEXT* ctx)
{
    u16 n = 0;
    for (const SNMP_VARBIND* vb = ctx->varBinds; vb; vb = vb->next) {
        ++n;
    }
    return n;
}

} // namespace

// With ML_REQ_LAST_IF the last item counts only when the byte at condOffset is 1 and the one after
// it is not 0. Building and storing both ask here, so those two bytes must not change between
// request and reply, or the counts disagree.
u8 MLRequestItemCount(const MLRequestRow& q, const u8* record)
{
    if ((q.flags & ML_REQ_LAST_IF) && record && !(record[q.condOffset] == 1 && record[q.condOffset + 1] != 0)) {
        return static_cast<u8>(q.count - 1);
    }
    return q.count;
}

// Keeps the pointer, not a copy, so the row has to outlive the operations that use it. An atom
// outside the table is silently ignored.
void MLRegisterAtomRow(u8 atom, const MLAtomRow* row)
{
    if (atom < ML_ATOM_COUNT) {
        g_atomRows[atom] = row;
    }
}

const MLAtomRow* MLAtomRowOf(u8 atom) { return atom < ML_ATOM_COUNT ? g_atomRows[atom] : nullptr; }

void MLRegisterSetRow(u8 atom, const MLAtomRow* row)
{
    if (atom < ML_ATOM_COUNT) {
        g_setRows[atom] = row;
    }
}

const MLAtomRow* MLSetRowOf(u8 atom) { return atom < ML_ATOM_COUNT ? g_setRows[atom] : nullptr; }

// Joins root, sub-identifiers and instance: under MIB-2, sub 1, 3 and instance 0 give
// 1.3.6.1.2.1.1.3.0 and a length of 9. What goes beyond ML_OID_MAX is cut off silently.
u16 MLBuildOid(const MLOid& oid, u16* out, const u16* instance, u16 instanceCount)
{
    static const u16 kEnt[] = {1, 3, 6, 1, 4, 1, ML_ENTERPRISE_NUMBER};
    static const u16 kMib2[] = {1, 3, 6, 1, 2, 1};
    const u16* root = oid.root == ML_ROOT_MIB2 ? kMib2 : kEnt;
    u16 n = oid.root == ML_ROOT_MIB2 ? 6 : 7;
    std::memcpy(out, root, n * sizeof(u16));
    for (u16 i = 0; i < oid.length && n < ML_OID_MAX; ++i) {
        out[n++] = oid.sub[i];
    }
    for (u16 i = 0; i < instanceCount && n < ML_OID_MAX; ++i) {
        out[n++] = instance[i];
    }
    return n;
}

int MLOidEquals(const SNMP_VARBIND* vb, const MLOid& oid)
{
    u16 name[ML_OID_MAX];
    u16 n = MLBuildOid(oid, name);
    return vb && vb->oidLength == n && std::memcmp(vb->oid, name, n * sizeof(u16)) == 0;
}

int MLOidUnder(const SNMP_VARBIND* vb, const MLOid& oid)
{
    u16 name[ML_OID_MAX];
    u16 n = MLBuildOid(oid, name);
    return vb && vb->oidLength == n + 1 && std::memcmp(vb->oid, name, n * sizeof(u16)) == 0;
}

char MLVersionStageLetter(u16 code)
{
    switch (code & 0xFF) {
    case 0x10: return 'u';
    case 0x20: return 'd';
    case 0x40: return 'a';
    case 0x60: return 'b';
    case 0x70: return 'f';
    case 0x80: return '.';
    case 0x90: return 'p';
    default: return ' ';
    }
}

char MLStageTableLetter(u8 code)
{
    static const char kStages[8] = {' ', 'd', 'a', 'b', '.', '\0', '\0', '\0'};
    // Uses the top three bits, so a range of codes shares a letter: 0x40 to 0x5F give 'a'. The
    // result can differ from MLVersionStageLetter: 0x70 is 'b' here and 'f' there, and codes from
    // 0xA0 give a NUL.
    return kStages[code >> 5];
}

SoftwareVersion MLVersionFromOctets(const u8* q, u16 length)
{
    u8 b[5] = {};
    std::memcpy(b, q, length < 5 ? length : 5);
    return {b[0], b[1], b[2], MLVersionStageLetter(b[3]), b[4]};
}

SoftwareVersion MLVersionFromNumber(u32 v)
{
    // Hundreds are the major number and the rest the minor: 503 gives 5 and 3.
    return {static_cast<u8>(v / 100), static_cast<u8>(v % 100), 0, '.', 0};
}

SoftwareVersion MLVersionFromBlock(const u8* p) { return {p[0], p[1], 0, MLVersionStageLetter(p[2]), p[3]}; }

SoftwareVersion MLVersionFromOldOctets(const u8* p, u16 length)
{
    u8 b[4] = {};
    std::memcpy(b, p, length < 4 ? length : 4);
    // The old form runs backwards: 7, 0x80, 2, 5 is version 5.2, stage '.', revision 7.
    return {b[3], b[2], 0, MLVersionStageLetter(b[1]), b[0]};
}

// Stores one binding in the record at f.offset, in the form that f.conv selects. Wider values go
// in by memcpy, because an offset need not suit the type's alignment.
u32 MLConvert(const SNMP_VARBIND* vb, const MLField& f, u8* record)
{
    u8* at = record + f.offset;
    u32 v = SnmpVarBindInteger(vb);
    switch (f.conv) {
    case MLC_NONE: return 0;
    case MLC_U32: std::memcpy(at, &v, 4); return 0;
    case MLC_LOW16: {
        u16 w = static_cast<u16>(v);
        std::memcpy(at, &w, 2);
        return 0;
    }
    case MLC_LOW8: *at = static_cast<u8>(v); return 0;
    case MLC_CENTI: v /= 100; std::memcpy(at, &v, 4); return 0;
    case MLC_TEXT: SnmpVarBindString(vb, reinterpret_cast<char*>(at), static_cast<u16>(f.width - 1)); return 0;
    case MLC_TEXT_SET: {
        const u8* q = nullptr;
        // An empty answer leaves the text already in the record.
        if (Octets(vb, &q) > 0) {
            SnmpVarBindString(vb, reinterpret_cast<char*>(at), static_cast<u16>(f.width - 1));
        }
        return 0;
    }
    case MLC_PADDED: {
        // Blanks go in first, then the value over them: "AB" at width 9 ends as AB, six blanks and
        // a NUL.
        std::memset(at, ' ', f.width - 1u);
        const u8* q = nullptr;
        u16 n = Octets(vb, &q);
        std::memcpy(at, q, n < f.width - 1u ? n : f.width - 1u);
        at[f.width - 1] = 0;
        return 0;
    }
    case MLC_VERSION: {
        SoftwareVersion out{};
        const u8* q = nullptr;
        u16 n = Octets(vb, &q);
        switch (f.arg) {
        case ML_VER_NUMBER: out = MLVersionFromNumber(v); break;
        case ML_VER_OLD: out = MLVersionFromOldOctets(q, n); break;
        case ML_VER_OLD_TABLE: {
            out = MLVersionFromOldOctets(q, n);
            out.stage = MLStageTableLetter(n >= 2 ? q[1] : 0);
            break;
        }
        default: out = MLVersionFromOctets(q, n); break;
        }
        PutVersion(at, out, f.width);
        return 0;
    }
    case MLC_HW_NUMBER: {
        const u8 hw[4] = {static_cast<u8>(v), 0, 0, ' '};
        std::memcpy(at, hw, 4);
        return 0;
    }
    case MLC_BOOT_PROM: {
        u16 flag = (v & 0x800000u) ? 1 : 2;
        std::memcpy(at, &flag, 2);
        return 0;
    }
    case MLC_OPMODE_SNMP: {
        // Checked first because a value other than 1 or 2 counts as running, and a bad reply could
        // otherwise pass for it.
        if (!vb || vb->valueType != SNMP_INTEGER || vb->valueLength != 4) {
            return ML_ERR_SNMP;
        }
        u8 low = static_cast<u8>(v);
        u32 mode = low == 1 ? ML_MODE_DOWNLOAD_1 : low == 2 ? ML_MODE_DOWNLOAD_2 : ML_MODE_RUNNING;
        std::memcpy(at, &mode, 4);
        return 0;
    }
    case MLC_SET_INTEGER:
    case MLC_SET_TICKS:
    case MLC_SET_STRING:
    case MLC_SET_CONST: return 0; // a set's reply: only its error-status counts
    default: return MLConvertMore(vb, f, record);
    }
}

// The field's offsets change meaning against MLConvert: f.offset is the place in the reply and
// f.arg the place in the record.
u32 MLConvertNative(const u8* reply, u16 length, const MLField& f, u8* record)
{
    // The least number of bytes the case reads: hardware looks at bytes 0 and 11, and a name
    // starts with its length byte, whose text is bounded separately.
    u16 reads = f.conv == MLC_NATIVE_HARDWARE ? 12 : f.conv == MLC_NATIVE_NAME ? 1 : f.width;
    if (f.conv != MLC_BAP_STATUS && f.offset + reads > length) {
        return ML_ERR_SNMP;
    }
    const u8* from = reply + f.offset;
    u8* at = record + f.arg;
    switch (f.conv) {
    case MLC_RAW: std::memcpy(at, from, f.width); return 0;
    case MLC_NATIVE_STATUS_VERSION: {
        const u8 v[4] = {from[0], from[1], static_cast<u8>(MLStageTableLetter(from[2])), from[3]};
        std::memcpy(at, v, 4);
        return 0;
    }
    case MLC_NATIVE_HARDWARE: {
        // The low half of the byte is the major number; 0x12 is stored as 2, 20, 0 and byte 11.
        u8 major = from[0] & 0x0F;
        const u8 v[4] = {major, static_cast<u8>(major * 10), 0, from[11]};
        std::memcpy(at, v, 4);
        return 0;
    }
    case MLC_NATIVE_BE32: {
        u32 v = MLGetBE32(from);
        std::memcpy(at, &v, 4);
        return 0;
    }
    case MLC_NATIVE_NAME: {
        u16 n = from[0];
        // Bounded first by the record, then by the reply: at offset 4 with width 16 and 10 bytes
        // received, a length byte of 20 becomes 15 and then 10 - 4 - 1 = 5.
        n = n < f.width - 1u ? n : static_cast<u16>(f.width - 1u);
        n = f.offset + 1u + n <= length ? n : static_cast<u16>(length - f.offset - 1u);
        std::memset(at, 0, f.width);
        std::memcpy(at, from + 1, n);
        return 0;
    }
    case MLC_NATIVE_VERSION: PutVersion(at, MLVersionFromBlock(from), 5); return 0;
    case MLC_OPMODE_INDEX: {
        static const u32 kModes[6] = {1, 2, 8, 16, 32, 0x44};
        // The reply holds an index, not a mode: 3 becomes 16, and anything from 6 up counts as
        // running.
        u32 mode = *from < 6 ? kModes[*from] : ML_MODE_RUNNING;
        std::memcpy(at, &mode, 4);
        return 0;
    }
    case MLC_BAP_STATUS:
        if (length < 1) {
            return ML_ERR_SNMP;
        }
        return reply[0] == 0 ? 0u : u32{ML_ERR_BAP};
    default: return ML_ERR_SNMP;
    }
}

// Adds one binding per item, in order, for gets and sets alike: the field's converter decides
// whether a value from the record, a constant or NULL goes out. It stops at the first failure and
// leaves the bindings added so far in the context, to be freed by its owner.
u32 MLAddBindings(SNMP_CONTEXT* ctx, const MLItem* items, u8 count, const u8* record, const u16* instance)
{
    for (u8 i = 0; i < count; ++i) {
        const MLItem& it = items[i];
        u16 name[ML_OID_MAX];
        u16 inst = instance ? instance[it.flags & ML_COL_SLOT_MASK] : 0;
        bool withInstance = instance != nullptr;
        // An instance kept in the record takes precedence over the one passed in.
        if ((it.flags & ML_ITEM_INSTANCE_AT_ARG) && record) {
            std::memcpy(&inst, record + it.field.arg, 2);
            withInstance = true;
        }
        u16 n = MLBuildOid(it.oid, name, withInstance ? &inst : nullptr, withInstance ? 1 : 0);
        const u8* at = record ? record + it.field.offset : nullptr;
        u32 r = 0;
        const u8 conv = it.field.conv;
        if (!at && conv != MLC_SET_CONST) {
            // without a record only a constant has a value to send: the others go as NULL
            if (u32 e = SnmpAddVarBind(ctx, name, n, SNMP_NULL, nullptr, 0)) {
                return e;
            }
            continue;
        }
        switch (conv) {
        case MLC_SET_INTEGER:
        case MLC_SET_TICKS: {
            u32 v = 0;
            std::memcpy(&v, at, 4);
            r = SnmpAddVarBind(ctx, name, n, it.field.conv == MLC_SET_TICKS ? SNMP_TIMETICKS : SNMP_INTEGER, &v, 4);
            break;
        }
        case MLC_SET_CONST: {
            u32 v = it.field.arg;
            r = SnmpAddVarBind(ctx, name, n, SNMP_INTEGER, &v, 4);
            break;
        }
        case MLC_SET_STRING: {
            // A fixed-length value (arg bytes) goes empty only when all its bytes are zero.
            static const u8 kZeros[32] = {};
            const u8* v = at ? at : kZeros; // always `at` here; spelt out for the optimiser's null check
            // With arg 6, the bytes 0 0 1 0 0 0 are sent in full and six zeros as an empty string.
            // arg must not exceed the 32 bytes of kZeros. Without arg the value is text, measured
            // up to its NUL or width - 1.
            u16 len = it.field.arg ? (std::memcmp(v, kZeros, it.field.arg) ? it.field.arg : 0)
                                   : static_cast<u16>(strnlen(reinterpret_cast<const char*>(v), it.field.width - 1u));
            r = SnmpAddVarBind(ctx, name, n, SNMP_OCTET_STRING, v, len);
            break;
        }
        default: r = SnmpAddVarBind(ctx, name, n, SNMP_NULL, nullptr, 0); break;
        }
        if (r) {
            return r;
        }
    }
    return 0;
}

// Pairs bindings with items by position; names are not compared, save the first when the row asks
// for it. A failing field ends the work with the earlier ones already stored.
u32 MLStoreBindings(const SNMP_CONTEXT* ctx, const MLRequestRow& q, u8* record)
{
    u8 count = MLRequestItemCount(q, record);
    if ((q.flags & ML_REQ_CHECK_FIRST) && !MLOidEquals(ctx->varBinds, q.items[0].oid)) {
        return ML_ERR_BAD_VARIABLE;
    }
    // The loop below follows next without a null test and rests on this count. More bindings than
    // items are accepted.
    if (Count(ctx) < count) {
        return ML_ERR_SNMP;
    }
    const SNMP_VARBIND* vb = ctx->varBinds;
    for (u8 i = 0; i < count; ++i, vb = vb->next) {
        if (u32 r = MLConvert(vb, q.items[i].field, record)) {
            return r;
        }
    }
    return 0;
}

u32 MLStoreNative(const MLRequestRow& q, const u8* reply, u16 length, u8* record)
{
    if (length < q.minReply) {
        return ML_ERR_SNMP;
    }
    for (u8 i = 0; i < q.count; ++i) {
        if (u32 r = MLConvertNative(reply, length, q.items[i].field, record)) {
            return r;
        }
    }
    return 0;
}

u32 MLOpsSetRequest(const MLSetArgs& a, const MLRequestRow& q, const u8* record, const u16* instance)
{
    if (!a.address) {
        return ML_ERR_ILLEGAL_CALL;
    }
    SNMP_CONTEXT ctx{};
    ctx.pduType = SNMP_PDU_SET;
    u32 r = MLAddBindings(&ctx, q.items, MLRequestItemCount(q, record), record, instance);
    if (r == 0) {
        r = MLSetExchange(a, &ctx);
    }
    // Reached after a failed build too, since some bindings may already have been added.
    SnmpFreeVarBinds(&ctx);
    return r;
}

u32 MLOpsNativeExchange(const ML_ADDRESS* address, const u8* request, u16 length, u8* reply, u16* replyLength,
                        ML_CANCEL_CHECK cancel)
{
    if (!address) {
        return ML_ERR_ILLEGAL_CALL;
    }
    if (length > ML_PACKET_SIZE) {
        return ML_ERR_BUILD_PACKET;
    }
    // A copy, so the native socket does not end up in the caller's address.
    ML_ADDRESS to = *address;
    to.socket = ML_SOCKET_NATIVE;
    ML_REPLY_CHECK check{nullptr, 0, 0};
    std::memset(reply, 0, ML_PACKET_SIZE);
    u32 x = IpxExchange(&to, request, length, reply, ML_PACKET_SIZE, 0, 0, cancel, &check);
    *replyLength = x == 0 ? check.length : 0;
    return x;
}

// --- framework requests -------------------------------------------------------------------

namespace {

u32 BuildSnmp(ML_TASK* t, void* row)
{
    const auto& q = *static_cast<const MLRequestRow*>(row);
    return MLAddBindings(t->snmpContext, q.items, MLRequestItemCount(q, static_cast<const u8*>(t->callerBuffer)),
                         static_cast<const u8*>(t->callerBuffer));
}

u32 ParseSnmp(ML_TASK* t, void* row)
{
    return MLStoreBindings(t->snmpContext, *static_cast<const MLRequestRow*>(row), static_cast<u8*>(t->callerBuffer));
}

u32 BuildNative(ML_TASK* t, void* row)
{
    const auto& q = *static_cast<const MLRequestRow*>(row);
    std::memcpy(t->request, q.native, q.nativeLength);
    t->requestLength = q.nativeLength;
    return 0;
}

u32 ParseNative(ML_TASK* t, void* row)
{
    return MLStoreNative(*static_cast<const MLRequestRow*>(row), t->reply, t->replyCheck.length,
                       static_cast<u8*>(t->callerBuffer));
}

const MLRequestRow* CurrentRequest(const MLAtomRow& s, const ML_TASK* t)
{
    // The request list of a variant has no count and ends with a row of ML_PDU_END, so workIndex
    // must not move on once that row is reached.
    const MLRequestRow* q = &s.requests[t->variant][t->workIndex];
    return q->pdu == ML_PDU_END ? nullptr : q;
}

// State 0 of every framework step: reply-status word, variant, clear rule and prepare hook.
u32 Begin(ML_TASK* t, const MLAtomRow& s)
{
    t->replyStatus = s.replyStatus;
    t->variant = s.variant ? s.variant(t) : 0;
    t->workIndex = 0;
    t->item.dataTag = s.dataTag;
    // Clearing precedes the prepare hook; the other way round, values the hook puts in the record
    // would be lost.
    if (s.clear == ML_CLEAR_RECORD && t->callerBuffer) {
        std::memset(t->callerBuffer, 0, s.recordSize);
    }
    if (s.prepare) {
        return s.prepare(t, nullptr, static_cast<u8*>(t->callerBuffer));
    }
    return 0;
}

u32 Build(ML_TASK* t, const MLRequestRow& q)
{
    if (q.pdu == ML_PDU_NATIVE) {
        return MLBuildNativeRequest(t, const_cast<MLRequestRow*>(&q), BuildNative);
    }
    t->pduType = q.pdu;
    return MLBuildSnmpRequest(t, const_cast<MLRequestRow*>(&q), BuildSnmp);
}

} // namespace

namespace {

// Steps through a row's requests: state 0 begins, 1 builds, 2 sends and stores. A step runs on
// from state to state and returns after a reply, so with two requests the first step covers 0, 1,
// 2 and returns 0, and the second covers 1, 2 and returns ML_TASK_DONE.
u32 RunRequests(ML_TASK* t, const MLAtomRow* s)
{
    if (!s) {
        return ML_ERR_ILLEGAL_CALL;
    }
    for (;;) {
        switch (t->state) {
        case 0: {
            u32 r = Begin(t, *s);
            if (r) {
                t->state = ML_STATE_FINISHED;
                return r;
            }
            t->state = 1;
            break;
        }
        case 1: {
            const MLRequestRow* q = CurrentRequest(*s, t);
            if (!q) {
                t->state = ML_STATE_FINISHED;
                return ML_TASK_DONE;
            }
            if (u32 r = Build(t, *q)) {
                return r;
            }
            t->state = 2;
            break;
        }
        case 2: {
            const MLRequestRow* q = CurrentRequest(*s, t);
            // A result other than 0 goes out with the state still at 2, so the next step resumes
            // this request without building it again.
            if (u32 r = MLSendRequest(t->async, t, s->completion)) {
                return r;
            }
            auto* request = const_cast<MLRequestRow*>(q);
            u32 r = q->pdu == ML_PDU_NATIVE ? MLParseNativeReply(t, request, ParseNative)
                                            : MLParseSnmpReply(t, request, ParseSnmp);
            if (r == 0 && s->afterRequest) {
                r = s->afterRequest(t, t->workIndex, static_cast<u8*>(t->callerBuffer));
            }
            if (r) {
                t->state = ML_STATE_FINISHED;
                return r;
            }
            ++t->workIndex;
            t->state = 1;
            // Looks ahead so that the last reply reports the end itself, without a further empty
            // step.
            if (!CurrentRequest(*s, t)) {
                t->state = ML_STATE_FINISHED;
                return ML_TASK_DONE;
            }
            return 0; // the next request is built on the next step
        }
        default: return ML_TASK_DONE;
        }
    }
}

} // namespace

u32 MLRunRequests(ML_TASK* t) { return RunRequests(t, MLAtomRowOf(t->atom)); }

// --- walks of forms 2 and 3 ---------------------------------------------------------------

namespace {

// Takes the instance of a binding in a column: 0 when it lies in the column and goes on
// from the last one, 0x8022 when it lies outside, 0x802B when it does not increase or
// exceeds the room.
u32 TakeInstance(const SNMP_VARBIND* vb, const MLItem& column, u16 room, u16* slot)
{
    if (!MLOidUnder(vb, column.oid)) {
        return ML_END_OF_LIST;
    }
    u16 inst = vb->oid[vb->oidLength - 1];
    // Strict growth stops a walk that would circle: after 3, a reply of 3 or 2 is refused and 4 is
    // taken if the room allows. An instance of 0 cannot pass. The slot keeps its old value on
    // refusal.
    if (inst <= *slot || inst > room) {
        return ML_ERR_BAD_VARIABLE;
    }
    *slot = inst;
    return 0;
}

// A wide walk keeps its instance in the work words: its length, then its sub-identifiers.
u32 BuildWide(ML_TASK* t, const MLWalkRow& w)
{
    // A length of 0 marks the first request, which then starts from one zero, or from startZeros
    // of them, and asks for what follows.
    if (t->work[0] == 0) {
        t->work[0] = w.startZeros ? w.startZeros : 1;
        std::memset(t->work + 1, 0, t->work[0] * sizeof(u16));
    }
    for (u8 i = 0; i < w.count; ++i) {
        u16 name[BER_MAX_OID];
        u16 n = MLBuildOid(w.columns[i].oid, name, t->work + 1, t->work[0]);
        if (u32 r = SnmpAddVarBind(t->snmpContext, name, n, SNMP_NULL, nullptr, 0)) {
            return r;
        }
    }
    return 0;
}

u32 TakeWideInstance(ML_TASK* t, const SNMP_VARBIND* vb, const MLWalkRow& w)
{
    return MLTakeWideInstance(vb, w.columns[0].oid, w.room, t->work);
}

u32 BuildWalk(ML_TASK* t, void* walk)
{
    const auto& w = *static_cast<const MLWalkRow*>(walk);
    if (w.flags & ML_WALK_WIDE) {
        return BuildWide(t, w);
    }
    // The finding request of a row walk asks for the first column alone; the Get that follows asks
    // for the whole row at the instance found.
    if (t->pduType == SNMP_PDU_GETNEXT && MLAtomRowOf(t->atom)->form == ML_FORM_ROW_WALK) {
        return MLAddBindings(t->snmpContext, w.columns, 1, nullptr, t->work);
    }
    return MLAddBindings(t->snmpContext, w.columns, w.count, nullptr, t->work);
}

u32 ParseFirst(ML_TASK* t, void* walk)
{
    const auto& w = *static_cast<const MLWalkRow*>(walk);
    return TakeInstance(t->snmpContext->varBinds, w.columns[0], w.room, &t->work[w.columns[0].flags & ML_COL_SLOT_MASK]);
}

// Stores a row of every column into the task's extra record.
u32 ParseRow(ML_TASK* t, void* walk)
{
    const auto& w = *static_cast<const MLWalkRow*>(walk);
    auto* row = static_cast<u8*>(t->extra);
    // Columns that are skipped below then read as zero instead of showing the previous row.
    std::memset(row, 0, MLAtomRowOf(t->atom)->recordSize);
    if (Count(t->snmpContext) < w.count) {
        return ML_ERR_SNMP;
    }
    const SNMP_VARBIND* vb = t->snmpContext->varBinds;
    bool wide = (w.flags & ML_WALK_WIDE) != 0;
    if (wide) {
        if (u32 r = TakeWideInstance(t, vb, w)) {
            return r;
        }
    }
    u16 taken = 0; // slots whose instance this row has taken already
    for (u8 i = 0; i < w.count; ++i, vb = vb->next) {
        const MLItem& c = w.columns[i];
        u16 slot = c.flags & ML_COL_SLOT_MASK;
        if ((c.flags & ML_COL_NO_CHECK) || (wide && i == 0)) {
            // taken without looking at its name
        } else if (wide) {
            u16 prefix[BER_MAX_OID];
            u16 p = MLBuildOid(c.oid, prefix);
            bool within = vb->oidLength > p && std::memcmp(vb->oid, prefix, p * sizeof(u16)) == 0;
            if (!within && !(c.flags & ML_COL_OPTIONAL)) {
                return ML_ERR_BAD_VARIABLE;
            }
        } else if (t->pduType == SNMP_PDU_GETNEXT && !(taken & (1u << slot))) {
            // The first column of a slot moves its instance on; later columns of that slot find it
            // marked in taken and have just their name checked. Taking it twice would fail, since
            // the same instance does not increase.
            u32 r = TakeInstance(vb, c, w.room, &t->work[slot]);
            // The first column is excepted: its end is the end of the table.
            if (r == ML_END_OF_LIST && (i > 0 && (c.flags & ML_COL_OPTIONAL))) {
                continue;
            }
            if (r) {
                return r;
            }
            taken = static_cast<u16>(taken | (1u << slot));
        } else if (!MLOidUnder(vb, c.oid)) {
            if (c.flags & ML_COL_OPTIONAL) {
                continue;
            }
            // A column that ends before the first one ends the table; a Get answered with
            // another object is a bad reply.
            return t->pduType == SNMP_PDU_GETNEXT ? u32{ML_END_OF_LIST} : u32{ML_ERR_BAD_VARIABLE};
        }
        if (u32 r = MLConvert(vb, c.field, row)) {
            return r;
        }
    }
    if (w.row) {
        // The hook's answers have their own sense: ML_MORE_DATA keeps the row, 0 drops it and goes
        // on, anything else ends the walk. workIndex carries the drop to Walk.
        u32 r = w.row(t, w, row, static_cast<u16>(t->walkCount));
        if (r == 0) {
            t->workIndex = 1; // this step delivers no record
        } else if (r != ML_MORE_DATA) {
            return r;
        }
    }
    return 0;
}

// Steps of forms 2 and 3. States: 0 begin; 1 build the GetNext; 2 await it; 3 build the Get
// (form 2); 4 await it; 99 end.
u32 Walk(ML_TASK* t, bool rowForm)
{
    const MLAtomRow* s = MLAtomRowOf(t->atom);
    if (!s || !s->walks || !t->extra || !t->work) {
        return ML_ERR_SNMP;
    }
    const MLWalkRow& w = s->walks[0];
    auto* walk = const_cast<MLWalkRow*>(&w);
    for (;;) {
        switch (t->state) {
        case 0:
            if (u32 r = Begin(t, *s)) {
                t->state = ML_STATE_FINISHED;
                return r;
            }
            t->walkCount = 0;
            t->state = 1;
            break;
        case 1:
        case 3: {
            // 1: the GetNext that finds (form 2) or reads (form 3) the next row; 3: the Get of it.
            bool find = t->state == 1;
            if (find) {
                // A step that ends or fails must not leave the former row on offer.
                t->item.record = nullptr;
                // A maxRows of 0 sets no limit. Reaching the limit answers like the end of the
                // table, without another request.
                if (w.maxRows && t->walkCount >= w.maxRows) {
                    t->state = ML_STATE_FINISHED;
                    return ML_END_OF_LIST;
                }
            }
            t->pduType = find ? SNMP_PDU_GETNEXT : SNMP_PDU_GET;
            if (u32 r = MLBuildSnmpRequest(t, walk, BuildWalk)) {
                return r;
            }
            ++t->state;
            break;
        }
        case 2:
        case 4: {
            if (u32 r = MLSendRequest(t->async, t, s->completion)) {
                return r;
            }
            // In the row form state 2 has yielded an instance but no row, so the same step goes on
            // to the Get.
            bool found = t->state == 2 && rowForm;
            if (u32 r = MLParseSnmpReply(t, walk, found ? ParseFirst : ParseRow)) {
                t->state = ML_STATE_FINISHED;
                return r;
            }
            if (found) {
                t->state = 3;
                break;
            }
            // Rows dropped by the hook count as well, and so use up maxRows.
            ++t->walkCount;
            // A dropped row still ends the step with 0, but with a null record. A delivered one
            // lives in the extra record, which the next row overwrites.
            t->item.record = t->workIndex ? nullptr : t->extra;
            t->workIndex = 0;
            t->state = 1;
            return 0;
        }
        default: return ML_TASK_DONE;
        }
    }
}

u32 FrameworkStep(ML_TASK* t)
{
    const MLAtomRow* s = MLAtomRowOf(t->atom);
    if (!s) {
        return ML_ERR_ILLEGAL_CALL;
    }
    switch (s->form) {
    case ML_FORM_ROW_WALK: return MLRunRowWalk(t);
    case ML_FORM_COLUMN_WALK: return MLRunColumnWalk(t);
    default: return RunRequests(t, s);
    }
}

u32 SetStep(ML_TASK* t) { return RunRequests(t, MLSetRowOf(t->atom)); }

} // namespace

// The instance of a binding after a column's name: 0x8022 outside the column, 0x802B when it
// does not increase on the kept one or is longer than the room; kept: length, sub-identifiers.
u32 MLTakeWideInstance(const SNMP_VARBIND* vb, const MLOid& column, u16 room, u16* kept)
{
    u16 prefix[BER_MAX_OID];
    u16 p = MLBuildOid(column, prefix);
    if (!vb || vb->oidLength <= p || std::memcmp(vb->oid, prefix, p * sizeof(u16)) != 0) {
        return ML_END_OF_LIST;
    }
    u16 n = static_cast<u16>(vb->oidLength - p);
    const u16* inst = vb->oid + p;
    u16 had = kept[0], same = 0;
    while (same < n && same < had && inst[same] == kept[1 + same]) {
        ++same;
    }
    bool increases = same < n && same < had ? inst[same] > kept[1 + same] : n > had;
    if (!increases || n > room) {
        return ML_ERR_BAD_VARIABLE;
    }
    kept[0] = n;
    std::memcpy(kept + 1, inst, n * sizeof(u16));
    return 0;
}

u32 MLRunRowWalk(ML_TASK* t) { return Walk(t, true); }
u32 MLRunColumnWalk(ML_TASK* t) { return Walk(t, false); }

u32 MLOpsFrameworkGet(const MLGetArgs& a, ML_STEP entry, u16 workLength)
{
    const MLAtomRow* s = MLAtomRowOf(a.atom);
    if (!s) {
        return ML_ERR_ILLEGAL_CALL;
    }
    // Asked of the opening call alone; a later call comes with its task or a state other than 0.
    if (a.state == 0 && !a.task && (!a.resultBuffer || !a.address)) {
        return ML_ERR_NO_BUFFER;
    }
    // Plain requests write straight into the caller's record; walks need a record of their own to
    // build a row in.
    u16 extra = s->form == ML_FORM_REQUESTS ? 0 : s->recordSize;
    return MLFrameworkEntry(a, entry, {FrameworkStep, workLength, extra});
}

u32 MLOpsFrameworkSet(const MLSetArgs& a, u8 atom, void* record, u16 workLength)
{
    if (!record || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    MLGetArgs g{};
    g.atom = atom;
    g.community = a.community;
    // The record travels as the result buffer, though for a set it holds the values to send.
    g.resultBuffer = record;
    g.address = a.address;
    g.timeOut = a.timeOut;
    g.retries = a.retries;
    g.cancelCheck = a.cancelCheck;
    return MLFrameworkEntry(g, nullptr, {SetStep, workLength, 0});
}
