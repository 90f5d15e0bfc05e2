// The configuration text document: section ids, the reader of every section, the writer
// in its fixed section order, whole writes and delta writes against a baseline record.
//
// Document kinds: 200 (atoms 59, 60; plain values) and 300 (atoms 61, 62; quoted values,
// LAN-to-LAN, NetBEUI, SecurID, serial IPX and AppleTalk sections, community and list
// entries through the per-record callback).
#pragma once
#include <cstddef>

#include "msglib/cfgrecord.h"
#include "msglib/documents.h"
#include "msglib/text/textcodec.h"
#include "msglib/text/textsink.h"

// Section ids.
enum : u16 {
    CFG_SEC_SYSTEM = 1,
    CFG_SEC_TCPIP = 2,
    CFG_SEC_NETWARE = 3,
    CFG_SEC_SHELL = 4,
    CFG_SEC_LOG = 5,
    CFG_SEC_SNMP = 6,
    CFG_SEC_SECURITY = 7,
    CFG_SEC_ETHERNET_IP = 8,
    CFG_SEC_DIALIN = 9,
    CFG_SEC_DIALOUT = 10,
    CFG_SEC_APPLETALK = 11,
    CFG_SEC_LANTOLAN = 12,
    CFG_SEC_MACIP = 13,
    CFG_SEC_ALIASES = 14,
    CFG_SEC_NBP_FILTERS = 15,
    CFG_SEC_ZONE_NAMES = 16,
    CFG_SEC_ZONE_FILTERS = 17,
    CFG_SEC_NETBEUI = 18,
    CFG_SEC_SECURID = 19,
    CFG_SEC_IPX_8023 = 40,
    CFG_SEC_IPX_ETHERII = 41,
    CFG_SEC_IPX_SNAP = 42,
    CFG_SEC_IPX_8022 = 43,
    CFG_SEC_DIALIN_IPX = 44,
    CFG_SEC_TR_IPX_SNAP = 45,
    CFG_SEC_TR_IPX_8022 = 46,
    CFG_SEC_TR_SR = 47,
    CFG_SEC_BRIDGE = 48,
    CFG_SEC_TR_IP = 49,
    CFG_SEC_ETALK2 = 50,
    CFG_SEC_DIALIN_AT = 100,
    CFG_SEC_LANTOLAN_AT = 101,
    CFG_SEC_DIALOUT_AT = 102,
    CFG_SEC_SERIAL = 1000,     // + port number 1..8; 1000 is "[SERIAL*]"
    CFG_SEC_SERIAL_IP = 2000,
    CFG_SEC_SERIAL_IPX = 3000,
    CFG_SEC_SERIAL_AT = 4000,
};

// Reader state kept outside the record, reset with it before every parse.
struct CFG_READER_STATE {
    u32 portKeyMask[CFG_PORT_BLOCKS];
    u8 usageSet[CFG_PORT_BLOCKS][3];   // IP, IPX, AppleTalk
    bool netBeuiRead;
};
const CFG_READER_STATE& CfgReaderState();

// Record hooks. CfgResetRecord: document kind, port count 0, port numbers 0, retained text
// cleared, reader state cleared. CfgPrepareWrite before every write, CfgNormaliseRead after
// every read; CfgNormalise picks one by the flag (null record: nothing).
void CfgResetRecord(CfgRecord* record, u16 kind);
void CfgPrepareWrite(CFG_RECORD* record);
void CfgNormaliseRead(CFG_RECORD* record);
void CfgNormalise(CFG_RECORD* record, int afterRead);

// Section id of a header line (brackets included, case ignored) for the record's document
// kind and Token-Ring flag, or 0. A Token-Ring IPX header sets the Token-Ring flag.
u16 CfgSectionId(CFG_RECORD* record, const char* header);

// One key line of a known section: 0, or the list readers' results, or 0x8035 for a value
// whose index falls outside its table (a community row beyond the fifth, a password text
// that does not decode).
u32 CfgDispatchKey(TEXT_TRANSFER& tx, CfgRecord* record, u16 section, const char* key, const char* value,
                   const char* header);

// The parse driver for configurations: resets the record for tx.documentKind and reads the
// task's stream buffer into it, the Token-Ring flag taken from the headers before the first
// key. 0, 0x8002, or the first reader failure.
u32 CfgTextParse(TEXT_TRANSFER& tx, CfgRecord* record);

// Writes the document of tx.documentKind into tx's chunks: whole without a baseline, a
// delta against baseline otherwise. The retained text is not written here (CfgWriteKept),
// and the last chunk is flushed. 0 or the first failure.
u32 CfgTextWrite(TEXT_TRANSFER& tx, CfgRecord* record, const CfgRecord* baseline);

// A standalone writer of "[Security]" with AdminPass set to password (through the value
// quoting), followed by a flush of the chunk. No transfer uses it.
u32 CfgWriteSecurity(TEXT_TRANSFER& tx, const char* password);
