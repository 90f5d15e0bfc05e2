// SNMP version 1 messages in memory and their variable bindings.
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
};

// Appends a binding with its own copies of identifier and value. Returns 0, or ML_ERR_NO_MEMORY.
u32 SnmpAddVarBind(SNMP_CONTEXT* ctx, const u16* oid, u16 count, u8 valueType, const void* value, u16 valueLength);
// Frees every binding and leaves the list empty.
void SnmpFreeVarBinds(SNMP_CONTEXT* ctx);
