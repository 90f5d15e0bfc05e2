// SNMP version 1 messages (RFC 1157) in memory, their variable bindings, and the codec that
// turns them into BER bytes and back.
//
// Message as built:
//   30 len                               Message
//     02 01 00                           version 0
//     04 len community                   a text without its NUL, or the 69-byte credential block
//     A0..A3 len                         PDU
//       02 len request-id
//       02 len error-status
//       02 len error-index
//       30 len                           variable-bindings
//         30 len  06 len oid  tag len value     one binding each, in list order
// Trap-PDU (A4, only with SNMP_ALLOW_TRAP):
//     A4 len  06 enterprise  04 agent-address  02 generic  02 specific  43 time-stamp  30 bindings
//
// Limits: the PDU (header included) fits in SNMP_WORK_SIZE bytes, the whole message in the
// caller's buffer; identifiers have 2 to 64 sub-identifiers of 16 bits; a decoded community
// has at most 128 bytes; a decoded value at most SNMP_WORK_SIZE bytes.
//
// Values in memory (SNMP_VARBIND.value):
//   INTEGER, Counter, Gauge, TimeTicks   4 bytes, a 32-bit number in host order
//   OCTET STRING, IpAddress, Opaque      the bytes, valueLength of them
//   NULL                                 no value (null, length 0)
//   OBJECT IDENTIFIER                    16-bit sub-identifiers; valueLength counts bytes
// Any other value tag makes a build or a parse fail.
#pragma once
#include "msglib/mltypes.h"

enum : u8 {
    SNMP_INTEGER = 0x02,
    SNMP_OCTET_STRING = 0x04,
    SNMP_NULL = 0x05,
    SNMP_OBJECT_ID = 0x06,
    SNMP_SEQUENCE = 0x30,
    SNMP_IPADDRESS = 0x40,
    SNMP_COUNTER = 0x41,
    SNMP_GAUGE = 0x42,
    SNMP_TIMETICKS = 0x43,
    SNMP_OPAQUE = 0x44,
};

enum : u16 {
    SNMP_PDU_GET = 0xA0,
    SNMP_PDU_GETNEXT = 0xA1,
    SNMP_PDU_RESPONSE = 0xA2,
    SNMP_PDU_SET = 0xA3,
    SNMP_PDU_TRAP = 0xA4,
};

// The codec's limits of an identifier.
enum : u16 {
    BER_MAX_OID = 64,          // sub-identifiers of an identifier, encoded or decoded
    BER_MAX_OID_BYTES = 80,    // encoded content of an identifier
};

enum : u16 {
    SNMP_WORK_SIZE = 484,        // the inner layers of a message
    SNMP_MAX_COMMUNITY = 128,    // a decoded community
    SNMP_MAX_AGENT_ADDRESS = 12, // a trap's agent address (IPX: network, node, socket)
};

// Options of SnmpBuildMessageEx and SnmpParseMessageEx.
enum : u16 {
    SNMP_ALLOW_TRAP = 0x0001, // Trap-PDUs are built and parsed (the activity logger)
};

struct SNMP_VARBIND {
    SNMP_VARBIND* next;
    u16* oid;          // sub-identifiers
    u16 oidLength;     // number of sub-identifiers
    u8 valueType;      // BER tag of the value
    void* value;       // or null
    u16 valueLength;   // bytes
};

struct SNMP_CONTEXT {
    u16 pduType;
    u32 requestId;
    u32 errorStatus;
    u32 errorIndex;
    SNMP_VARBIND* varBinds;
    // Trap-PDU fields, used only with SNMP_ALLOW_TRAP when pduType is SNMP_PDU_TRAP.
    u16 enterprise[BER_MAX_OID];
    u16 enterpriseLength;                  // sub-identifiers
    u8 agentAddress[SNMP_MAX_AGENT_ADDRESS];
    u16 agentAddressLength;
    u8 agentAddressType;                   // tag as parsed; built as OCTET STRING
    u32 genericTrap;
    u32 specificTrap;
    u32 timeStamp;                         // TimeTicks
};

// Appends a binding with its own copies of identifier and value (no value is kept when the
// length is 0 or the pointer null). Returns 0, or ML_ERR_NO_MEMORY (nothing appended).
// A binding is one block holding the node, the value and the identifier: only
// SnmpFreeVarBinds frees it, and its oid and value pointers are not to be replaced.
u32 SnmpAddVarBind(SNMP_CONTEXT* ctx, const u16* oid, u16 count, u8 valueType, const void* value, u16 valueLength);
// Frees every binding with its identifier and value and leaves the list empty.
void SnmpFreeVarBinds(SNMP_CONTEXT* ctx);

// Encodes the context as one message into out. *length: in the size of out, out the length
// of the message. Returns 0, or -1 when the message cannot be encoded (an unknown value type,
// an INTEGER-family value whose length is not 4, a limit exceeded, a Trap-PDU); nothing is
// written past the buffer and *length is unchanged on failure.
int SnmpBuildMessage(const void* community, u16 communityLength, const SNMP_CONTEXT* ctx, u8* out, u16* length);
int SnmpBuildMessageEx(const void* community, u16 communityLength, const SNMP_CONTEXT* ctx, u8* out, u16* length,
                       u16 options);

// Decodes one message: sets pduType, requestId, errorStatus and errorIndex (for a Trap-PDU the
// trap fields instead) and appends one binding per decoded binding. Returns 0, or -1 when the
// message cannot be decoded: then no binding of this message is appended (bindings the
// context already held stay). Bytes after the message's outer SEQUENCE are ignored (padding).
// SnmpParseMessage refuses Trap-PDUs.
int SnmpParseMessage(SNMP_CONTEXT* ctx, const u8* in, u16 length);
int SnmpParseMessageEx(SNMP_CONTEXT* ctx, const u8* in, u16 length, u16 options);

// Value getters for decoded bindings.
// The 32-bit value when the binding's value is 4 bytes long; 0 for a null binding, a NULL,
// another length or no value.
u32 SnmpVarBindInteger(const SNMP_VARBIND* vb);
// Clears buffer[0..n), then copies min(valueLength, n) value bytes and returns 1; returns 0
// (buffer cleared) for a null binding, a type other than OCTET STRING, length 0 or no value.
int SnmpVarBindOctets(const SNMP_VARBIND* vb, void* buffer, u16 n);
// SnmpVarBindOctets into a buffer of n + 1 bytes that then holds a NUL at index n.
int SnmpVarBindString(const SNMP_VARBIND* vb, char* buffer, u16 n);
