/*
 * Translates between an SNMP_CONTEXT and BER-encoded SNMP messages whose version field is 0.
 * Building works from the inside out: bindings and PDU fields are encoded into local buffers
 * first, because each enclosing header needs their length. Parsing works from the outside in,
 * requires the PDU, the binding list and each value to fill its container exactly, and changes the
 * context only once the whole message has decoded. The context owns its bindings as a linked list
 * of heap blocks until SnmpFreeVarBinds releases them.
 */
#include "msglib/snmp/snmp.h"

#include <cstring>

#include "msglib/core/mlmem.h"

namespace {

bool IsIntegerType(u8 t) { return t == SNMP_INTEGER || t == SNMP_COUNTER || t == SNMP_GAUGE || t == SNMP_TIMETICKS; }
bool IsOctetsType(u8 t) { return t == SNMP_OCTET_STRING || t == SNMP_IPADDRESS || t == SNMP_OPAQUE; }

// Value and identifier lie in the node's own block, so one MLFree releases all three; next must be
// read before that.
void FreeList(SNMP_VARBIND* vb)
{
    while (vb) {
        SNMP_VARBIND* next = vb->next;
        MLFree(vb);
        vb = next;
    }
}

// A binding is one block: the node, then its value (8-byte aligned), then its identifier.
// Returns null without memory or when the block would exceed 64 KB.
SNMP_VARBIND* NewVarBind(const u16* oid, u16 count, u8 valueType, const void* value, u16 valueLength)
{
    // A null pointer overrides its length, so the copies below never read from null.
    if (!oid) {
        count = 0;
    }
    if (!value) {
        valueLength = 0;
    }
    // Rounds the value up to a multiple of 8, so 5 becomes 8 and 8 stays 8; the 16-bit identifier
    // behind it is therefore aligned.
    const std::size_t valueRoom = (std::size_t(valueLength) + 7) & ~std::size_t(7);
    const std::size_t size = sizeof(SNMP_VARBIND) + valueRoom + 2 * std::size_t(count);
    // The size is passed to MLAllocFixed as 16 bits; without this test a larger block would be
    // allocated too small.
    if (size > 0xFFFF) {
        return nullptr;
    }
    auto* vb = static_cast<SNMP_VARBIND*>(MLAllocFixed(static_cast<u16>(size)));
    if (!vb) {
        return nullptr;
    }
    u8* base = reinterpret_cast<u8*>(vb + 1);
    vb->next = nullptr;
    vb->valueType = valueType;
    vb->valueLength = valueLength;
    // Empty parts get a null pointer rather than an address inside the block, and later code tests
    // for that.
    vb->value = valueLength ? base : nullptr;
    if (valueLength) {
        std::memcpy(base, value, valueLength);
    }
    vb->oidLength = count;
    vb->oid = count ? reinterpret_cast<u16*>(base + valueRoom) : nullptr;
    if (count) {
        std::memcpy(vb->oid, oid, 2 * std::size_t(count));
    }
    return vb;
}

// Returns the address of the link that is still null, which is ctx->varBinds itself for an empty
// list. Assigning through it appends one node or a whole chain without a special case.
SNMP_VARBIND** ListTail(SNMP_CONTEXT* ctx)
{
    SNMP_VARBIND** tail = &ctx->varBinds;
    while (*tail) {
        tail = &(*tail)->next;
    }
    return tail;
}

// Decodes one binding at in into a fresh node (*node), lowering *available.
const u8* ParseVarBind(const u8* in, u16* available, SNMP_VARBIND** node)
{
    // Works on a copy of the count, so a failure leaves both *available and *node as they were.
    u16 inner = *available;
    u8 tag = 0;
    const u8* p = BerDecodeHeader(in, &inner, &tag);
    if (!p || tag != SNMP_SEQUENCE) {
        return nullptr;
    }
    const u8* end = p + inner;
    u16 oid[BER_MAX_OID];
    u16 count = 0;
    p = BerDecodeOid(p, &inner, oid, BER_MAX_OID, &count);
    if (!p) {
        return nullptr;
    }
    // The value must be the rest of the binding.
    u16 valueContent = inner;
    u8 valueType = 0;
    // Only looks ahead at the value's type and length: p and inner stay put, because the typed
    // decoders below read the same header again.
    const u8* v = BerDecodeHeader(p, &valueContent, &valueType);
    // Refuses a value that stops short of the SEQUENCE's end or runs past it.
    if (!v || v + valueContent != end) {
        return nullptr;
    }
    const void* value = nullptr;
    u16 valueLength = 0;
    u32 number = 0;
    u16 valueOid[BER_MAX_OID];
    if (IsIntegerType(valueType)) {
        if (!BerDecodeInteger(p, &inner, nullptr, &number)) {
            return nullptr;
        }
        // All four integer kinds are stored as a 4-byte number in machine order. Pointing at a
        // local is enough, since NewVarBind copies the bytes before this function returns.
        value = &number;
        valueLength = 4;
    } else if (IsOctetsType(valueType)) {
        // A longer string could not be encoded again within the working buffer.
        if (valueContent > SNMP_WORK_SIZE) {
            return nullptr;
        }
        value = v;
        valueLength = valueContent;
    } else if (valueType == SNMP_NULL) {
        if (!BerDecodeNull(p, &inner)) {
            return nullptr;
        }
    } else if (valueType == SNMP_OBJECT_ID) {
        u16 n = 0;
        if (!BerDecodeOid(p, &inner, valueOid, BER_MAX_OID, &n)) {
            return nullptr;
        }
        value = valueOid;
        // The length counts bytes, not elements: an identifier of 3 numbers is stored with length
        // 6.
        valueLength = static_cast<u16>(n * 2);
    } else {
        return nullptr;
    }
    SNMP_VARBIND* vb = NewVarBind(oid, count, valueType, value, valueLength);
    if (!vb) {
        return nullptr;
    }
    *node = vb;
    *available = static_cast<u16>(*available - (end - in));
    return end;
}

} // namespace

// Copies the identifier and the value, so the caller keeps its own. The type is not checked until
// encoding, where integer kinds need exactly 4 bytes and identifiers an even, nonzero length. A
// null context gives the same code as a failed allocation.
u32 SnmpAddVarBind(SNMP_CONTEXT* ctx, const u16* oid, u16 count, u8 valueType, const void* value, u16 valueLength)
{
    if (!ctx) {
        return ML_ERR_NO_MEMORY;
    }
    SNMP_VARBIND* vb = NewVarBind(oid, count, valueType, value, valueLength);
    if (!vb) {
        return ML_ERR_NO_MEMORY;
    }
    *ListTail(ctx) = vb;
    return 0;
}

void SnmpFreeVarBinds(SNMP_CONTEXT* ctx)
{
    if (!ctx) {
        return;
    }
    FreeList(ctx->varBinds);
    // Resetting the head lets the context be filled again and makes a second call harmless.
    ctx->varBinds = nullptr;
}

// Writes the binding at out and returns the position behind it. *room is lowered only on success,
// though bytes at out may already have changed when it fails.
u8* SnmpEncodeVarBind(u8* out, u16* room, const SNMP_VARBIND* vb)
{
    if (!out || !room || !vb || *room < 2) {
        return nullptr;
    }
    // The SEQUENCE header is first written with a one-byte length; longer content is moved
    // up behind a longer header afterwards.
    u8* content = out + 2;
    u16 left = static_cast<u16>(*room - 2);
    u8* p = BerEncodeOid(content, &left, vb->oid, vb->oidLength);
    if (!p) {
        return nullptr;
    }
    u8 t = vb->valueType;
    if (IsIntegerType(t)) {
        // The encoder is told to read 4 bytes, so a value of another length is refused here.
        p = vb->valueLength == 4 ? BerEncodeInteger(p, &left, t, vb->value, 4) : nullptr;
    } else if (IsOctetsType(t)) {
        p = BerEncodeOctets(p, &left, t, vb->value, vb->valueLength);
    } else if (t == SNMP_NULL) {
        p = BerEncodeNull(p, &left);
    } else if (t == SNMP_OBJECT_ID) {
        // The stored byte length is halved to get the number of elements, so an odd length cannot
        // be an identifier.
        p = (vb->valueLength % 2) == 0 && vb->value
                ? BerEncodeOid(p, &left, static_cast<const u16*>(vb->value), static_cast<u16>(vb->valueLength / 2))
                : nullptr;
    } else {
        p = nullptr;
    }
    if (!p) {
        return nullptr;
    }
    u16 length = static_cast<u16>(p - content);
    // Content up to 127 bytes keeps the one-byte length and extra is 0; 200 bytes need two length
    // bytes, so extra is 1, and 300 need three, so extra is 2.
    u16 extra = static_cast<u16>(BerLengthSize(length) - 1);
    if (extra) {
        // The move needs room beyond the content already written, so it is checked before any byte
        // is shifted.
        if (left < extra) {
            return nullptr;
        }
        BerShiftBytes(content, length, extra);
        left = static_cast<u16>(left - extra);
    }
    // This is exactly the size of the header about to be written, which is why the result is not
    // tested.
    u16 headerRoom = static_cast<u16>(2 + extra);
    BerEncodeHeader(out, &headerRoom, SNMP_SEQUENCE, length);
    *room = left;
    return content + extra + length;
}

const u8* SnmpParseVarBind(const u8* in, u16* available, SNMP_CONTEXT* ctx)
{
    if (!in || !available || !ctx) {
        return nullptr;
    }
    SNMP_VARBIND* vb = nullptr;
    const u8* p = ParseVarBind(in, available, &vb);
    if (p) {
        *ListTail(ctx) = vb;
    }
    return p;
}

// Writes everything in front of the PDU but not the PDU itself; the caller must append exactly
// pduLength bytes for the outer length to be true.
u8* SnmpEncodeHeader(u8* out, u16* room, const void* community, u16 communityLength, u16 pduLength)
{
    if (!out || !room || (communityLength && !community)) {
        return nullptr;
    }
    // The version takes 3 bytes (tag, length, one zero), and the community takes its tag, length
    // and text. A 6-byte community and a 30-byte PDU give 3 + 1 + 1 + 6 + 30 = 41.
    u32 content = 3u + 1u + BerLengthSize(communityLength) + communityLength + pduLength;
    if (content > 0xFFFF) {
        return nullptr;
    }
    u16 left = *room;
    u8* p = BerEncodeHeader(out, &left, SNMP_SEQUENCE, static_cast<u16>(content));
    u32 version = 0;
    p = p ? BerEncodeInteger(p, &left, SNMP_INTEGER, &version, 4) : nullptr;
    p = p ? BerEncodeOctets(p, &left, SNMP_OCTET_STRING, community, communityLength) : nullptr;
    if (p) {
        *room = left;
    }
    return p;
}

const u8* SnmpParseHeader(const u8* in, u16* available)
{
    if (!in || !available) {
        return nullptr;
    }
    u16 left = *available;
    u8 tag = 0;
    const u8* p = BerDecodeHeader(in, &left, &tag);
    if (!p || tag != SNMP_SEQUENCE) {
        return nullptr;
    }
    // Starts at a value that the test below refuses, so only a decoded 0 can pass.
    u32 version = 1;
    p = BerDecodeInteger(p, &left, nullptr, &version);
    if (!p || version != 0) {
        return nullptr;
    }
    // The community is decoded only to step past it and limit its length; the caller does not
    // receive it.
    u8 community[SNMP_MAX_COMMUNITY];
    u16 communityLength = 0;
    p = BerDecodeOctets(p, &left, nullptr, community, sizeof community, &communityLength);
    if (!p) {
        return nullptr;
    }
    *available = left;
    return p;
}

int SnmpBuildMessage(const void* community, u16 communityLength, const SNMP_CONTEXT* ctx, u8* out, u16* length)
{
    // With no options set, a context holding a trap is refused.
    return SnmpBuildMessageEx(community, communityLength, ctx, out, length, 0);
}

// On entry *length is the capacity of out; on success it becomes the message size. It is unchanged
// on failure, but out may be partly written. Returns 0 or -1.
int SnmpBuildMessageEx(const void* community, u16 communityLength, const SNMP_CONTEXT* ctx, u8* out, u16* length,
                       u16 options)
{
    // The PDU type is written as a single tag byte, so a larger number would be cut off silently.
    if (!ctx || !out || !length || (communityLength && !community) || ctx->pduType > 0xFF) {
        return -1;
    }
    const bool trap = ctx->pduType == SNMP_PDU_TRAP;
    if (trap && !(options & SNMP_ALLOW_TRAP)) {
        return -1;
    }

    // The bindings, in the working buffer.
    u8 bindings[SNMP_WORK_SIZE];
    u16 room = sizeof bindings;
    u8* p = bindings;
    // One binding that cannot be encoded, or that overflows the working buffer, fails the whole
    // message.
    for (const SNMP_VARBIND* vb = ctx->varBinds; vb; vb = vb->next) {
        p = SnmpEncodeVarBind(p, &room, vb);
        if (!p) {
            return -1;
        }
    }
    const u16 bindingsLength = static_cast<u16>(p - bindings);

    // The PDU's fields before the bindings.
    u8 fields[128];
    u16 fieldsRoom = sizeof fields;
    u8* f = fields;
    // A trap carries its own set of fields in place of the request id and the two error fields.
    // After the first failure f stays null, so the single test below covers the whole chain.
    if (trap) {
        if (ctx->agentAddressLength > SNMP_MAX_AGENT_ADDRESS) {
            return -1;
        }
        f = BerEncodeOid(f, &fieldsRoom, ctx->enterprise, ctx->enterpriseLength);
        f = f ? BerEncodeOctets(f, &fieldsRoom, SNMP_OCTET_STRING, ctx->agentAddress, ctx->agentAddressLength)
              : nullptr;
        f = f ? BerEncodeInteger(f, &fieldsRoom, SNMP_INTEGER, &ctx->genericTrap, 4) : nullptr;
        f = f ? BerEncodeInteger(f, &fieldsRoom, SNMP_INTEGER, &ctx->specificTrap, 4) : nullptr;
        f = f ? BerEncodeInteger(f, &fieldsRoom, SNMP_TIMETICKS, &ctx->timeStamp, 4) : nullptr;
    } else {
        f = BerEncodeInteger(f, &fieldsRoom, SNMP_INTEGER, &ctx->requestId, 4);
        f = f ? BerEncodeInteger(f, &fieldsRoom, SNMP_INTEGER, &ctx->errorStatus, 4) : nullptr;
        f = f ? BerEncodeInteger(f, &fieldsRoom, SNMP_INTEGER, &ctx->errorIndex, 4) : nullptr;
    }
    if (!f) {
        return -1;
    }
    const u16 fieldsLength = static_cast<u16>(f - fields);

    // Every layer's length is known now; the PDU must fit the working size.
    const u32 listLength = 1u + BerLengthSize(bindingsLength) + bindingsLength;
    // With 20 bytes of bindings and 9 of fields, the list takes 1 + 1 + 20 = 22 bytes, the PDU
    // content 31 and the whole PDU 33.
    const u32 pduContent = fieldsLength + listLength;
    if (pduContent > 0xFFFF) {
        return -1;
    }
    const u32 pduLength = 1u + BerLengthSize(static_cast<u16>(pduContent)) + pduContent;
    if (pduLength > SNMP_WORK_SIZE) {
        return -1;
    }

    u16 outRoom = *length;
    u8* o = SnmpEncodeHeader(out, &outRoom, community, communityLength, static_cast<u16>(pduLength));
    // This one test covers the copies below, which do not check the room themselves.
    if (!o || outRoom < pduLength) {
        return -1;
    }
    o = BerEncodeHeader(o, &outRoom, static_cast<u8>(ctx->pduType), static_cast<u16>(pduContent));
    if (!o) {
        return -1;
    }
    std::memcpy(o, fields, fieldsLength);
    o += fieldsLength;
    outRoom = static_cast<u16>(outRoom - fieldsLength);
    o = BerEncodeHeader(o, &outRoom, SNMP_SEQUENCE, bindingsLength);
    if (!o) {
        return -1;
    }
    // An empty list still gets its SEQUENCE header, with length 0.
    if (bindingsLength) {
        std::memcpy(o, bindings, bindingsLength);
    }
    o += bindingsLength;
    *length = static_cast<u16>(o - out);
    return 0;
}

int SnmpParseMessage(SNMP_CONTEXT* ctx, const u8* in, u16 length)
{
    return SnmpParseMessageEx(ctx, in, length, 0);
}

// Traps need SNMP_ALLOW_TRAP; any other tag is read as a PDU with a request id and two error
// fields. Returns 0, or -1 with the context unchanged.
int SnmpParseMessageEx(SNMP_CONTEXT* ctx, const u8* in, u16 length, u16 options)
{
    if (!ctx || !in) {
        return -1;
    }
    u16 message = length;
    const u8* p = SnmpParseHeader(in, &message);
    if (!p) {
        return -1;
    }
    // The PDU must be the rest of the message.
    u16 pdu = message;
    u8 pduType = 0;
    const u8* q = BerDecodeHeader(p, &pdu, &pduType);
    // Bytes left over between the PDU and the end of the message make it invalid.
    if (!q || q + pdu != p + message) {
        return -1;
    }
    // Fields are collected here first, so a message that breaks off halfway does not disturb ctx.
    SNMP_CONTEXT fields{};
    if (pduType == SNMP_PDU_TRAP) {
        if (!(options & SNMP_ALLOW_TRAP)) {
            return -1;
        }
        q = BerDecodeOid(q, &pdu, fields.enterprise, BER_MAX_OID, &fields.enterpriseLength);
        q = q ? BerDecodeOctets(q, &pdu, &fields.agentAddressType, fields.agentAddress, SNMP_MAX_AGENT_ADDRESS,
                                &fields.agentAddressLength)
              : nullptr;
        q = q ? BerDecodeInteger(q, &pdu, nullptr, &fields.genericTrap) : nullptr;
        q = q ? BerDecodeInteger(q, &pdu, nullptr, &fields.specificTrap) : nullptr;
        q = q ? BerDecodeInteger(q, &pdu, nullptr, &fields.timeStamp) : nullptr;
    } else {
        q = BerDecodeInteger(q, &pdu, nullptr, &fields.requestId);
        q = q ? BerDecodeInteger(q, &pdu, nullptr, &fields.errorStatus) : nullptr;
        q = q ? BerDecodeInteger(q, &pdu, nullptr, &fields.errorIndex) : nullptr;
    }
    if (!q) {
        return -1;
    }
    // The variable-bindings SEQUENCE must be the rest of the PDU.
    u16 list = pdu;
    u8 tag = 0;
    const u8* r = BerDecodeHeader(q, &list, &tag);
    if (!r || tag != SNMP_SEQUENCE || r + list != q + pdu) {
        return -1;
    }
    SNMP_VARBIND* first = nullptr;
    SNMP_VARBIND** tail = &first;
    // ParseVarBind lowers list by the full size of each binding, so it reaches 0 exactly at the
    // end of the SEQUENCE. An empty list is accepted.
    while (list > 0) {
        SNMP_VARBIND* vb = nullptr;
        r = ParseVarBind(r, &list, &vb);
        if (!r) {
            // Bindings decoded before the bad one belong to no context yet and must be released
            // here.
            FreeList(first);
            return -1;
        }
        *tail = vb;
        tail = &vb->next;
    }

    *ListTail(ctx) = first;
    // From here on nothing can fail. The new bindings were appended behind those already in the
    // context, so a caller reusing one must call SnmpFreeVarBinds first. Only the fields of the
    // received kind are overwritten.
    ctx->pduType = pduType;
    if (pduType == SNMP_PDU_TRAP) {
        std::memcpy(ctx->enterprise, fields.enterprise, sizeof ctx->enterprise);
        ctx->enterpriseLength = fields.enterpriseLength;
        std::memcpy(ctx->agentAddress, fields.agentAddress, sizeof ctx->agentAddress);
        ctx->agentAddressLength = fields.agentAddressLength;
        ctx->agentAddressType = fields.agentAddressType;
        ctx->genericTrap = fields.genericTrap;
        ctx->specificTrap = fields.specificTrap;
        ctx->timeStamp = fields.timeStamp;
    } else {
        ctx->requestId = fields.requestId;
        ctx->errorStatus = fields.errorStatus;
        ctx->errorIndex = fields.errorIndex;
    }
    return 0;
}

// Returns 0 for a missing or unusable value, which cannot be told apart from a stored 0. Any other
// type with 4 bytes is accepted and read in machine order.
u32 SnmpVarBindInteger(const SNMP_VARBIND* vb)
{
    if (!vb || vb->valueType == SNMP_NULL || vb->valueLength != 4 || !vb->value) {
        return 0;
    }
    u32 v;
    std::memcpy(&v, vb->value, 4);
    return v;
}

// Copies at most n bytes and fills the rest with zeros. The result is 1 whenever the binding holds
// a non-empty OCTET STRING, even if it was cut: 10 bytes into a buffer of 4 copies 4 and still
// returns 1.
int SnmpVarBindOctets(const SNMP_VARBIND* vb, void* buffer, u16 n)
{
    if (!buffer) {
        return 0;
    }
    if (n) {
        std::memset(buffer, 0, n);
    }
    if (!vb || vb->valueType != SNMP_OCTET_STRING || vb->valueLength == 0 || !vb->value) {
        return 0;
    }
    u16 count = vb->valueLength < n ? vb->valueLength : n;
    if (count) {
        std::memcpy(buffer, vb->value, count);
    }
    return 1;
}

int SnmpVarBindString(const SNMP_VARBIND* vb, char* buffer, u16 n)
{
    if (!buffer) {
        return 0;
    }
    int ok = SnmpVarBindOctets(vb, buffer, n);
    // The terminator goes behind the n bytes, so the buffer must hold n + 1. Shorter strings are
    // already ended by the zero fill.
    buffer[n] = '\0';
    return ok;
}
