// The SNMP codec's element level, under the message calls of msglib/snmp.h: one binding and
// the message header, each encoded or decoded in the manner of ber.h.
#pragma once
#include "msglib/snmp.h"
#include "msglib/snmp/ber.h"

// One binding: SEQUENCE of the identifier and the value by its type.
u8* SnmpEncodeVarBind(u8* out, u16* room, const SNMP_VARBIND* vb);
// Decodes one binding and, when it decoded whole, appends it to ctx.
const u8* SnmpParseVarBind(const u8* in, u16* available, SNMP_CONTEXT* ctx);
// The message SEQUENCE header, the version and the community, for a PDU of pduLength bytes.
u8* SnmpEncodeHeader(u8* out, u16* room, const void* community, u16 communityLength, u16 pduLength);
// Reads the message SEQUENCE header, the version (0) and the community (at most 128 bytes);
// *available becomes the number of message content bytes that follow (the PDU).
const u8* SnmpParseHeader(const u8* in, u16* available);
