// Further value converters of the engine's fields (MLField.conv), for the table reads: the
// engine's converter hands every code it does not know to MLConvertMore.
#pragma once
#include "msglib/mltypes.h"
#include "msglib/snmp/snmp.h"

struct MLField;

enum MLConvMore : u8 {
    MLC_OCTETS = 0x40,     // the value's bytes, at most width, the rest of the field zero
    MLC_IP_HOST,           // an IpAddress's four bytes as a host-order u32 (first octet highest)
    MLC_NET16,             // the first two bytes as a network-order number, into a host-order u16
    MLC_NET16_OF_32,       // four bytes as a big-endian u32, or an INTEGER: its low 16 bits; else 0
    MLC_MINUTES,           // minutes to seconds (u32 times 60)
    MLC_NUMBER_OR_BYTES,   // an OCTET STRING's bytes accumulated highest first, else the u32
    MLC_AT_NODE,           // three bytes network and node: arg 0 node u8 then network u16,
                           // arg 1 network u16 then node u8 (network in host order)
    MLC_SWAP_TWO_THREE,    // low byte with the values 2 and 3 exchanged
    MLC_PORT_FLAGS,        // the device's port flag word as the signals word (u32)
    MLC_PORT_STATE,        // a second-generation port state as the first generation's (width 1 or 4)
    MLC_IS_ONE,            // u16 1 when the value is 1, else 0
    MLC_LOW16_WIDE,        // the low 16 bits into a u32
    MLC_LOW8_WIDE,         // the low 8 bits into a u16
    MLC_PORT_FUNCTIONS,    // a value other than 1 sets the function flag `arg` of all eight port records
};

u32 MLConvertMore(const SNMP_VARBIND* vb, const MLField& f, u8* record);

// The signals word of a device port flag word.
u32 MLPortFlags(u32 deviceFlags);
// First-generation state codes of second-generation port states (0-2 disabled, 3 idle, 4-5 dialled in).
u32 MLPortStateOf(u32 state);
