// Further value converters of the engine's fields.
#include "msglib/ops/values.h"

#include <cstring>

#include "msglib/ops/engine.h"
#include "msglib/records_info.h"

namespace {

// Value bytes of an octet-like binding, length 0 for anything else.
u16 Bytes(const SNMP_VARBIND* vb, const u8** bytes)
{
    if (!vb || !vb->value || (vb->valueType != SNMP_OCTET_STRING && vb->valueType != SNMP_IPADDRESS &&
                              vb->valueType != SNMP_OPAQUE)) {
        *bytes = nullptr;
        return 0;
    }
    *bytes = static_cast<const u8*>(vb->value);
    return vb->valueLength;
}

// The first n bytes as a big-endian number, missing bytes 0.
u32 BigEndian(const u8* q, u16 length, u16 n)
{
    u32 v = 0;
    for (u16 i = 0; i < n; ++i) {
        v = (v << 8) | (i < length ? q[i] : 0u);
    }
    return v;
}

void Put16(u8* at, u32 v)
{
    u16 w = static_cast<u16>(v);
    std::memcpy(at, &w, 2);
}

void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }

} // namespace

u32 MLPortFlags(u32 d)
{
    static const u32 kSignal[11] = {0x8, 0x20, 0x40, 0x10, 0x100, 0x80, 0x200, 0x400, 0x800, 0x1000, 0x2000};
    u32 s = 0;
    for (int bit = 0; bit < 11; ++bit) {
        if (d & (1u << bit)) {
            s |= kSignal[bit];
        }
    }
    return s;
}

u32 MLPortStateOf(u32 state)
{
    static const u8 kState[6] = {5, 5, 5, 0, 3, 3};
    return state < 6 ? kState[state] : state; // states above 5 are kept as they came
}

u32 MLConvertMore(const SNMP_VARBIND* vb, const MLField& f, u8* record)
{
    u8* at = record + f.offset;
    const u8* q = nullptr;
    u16 n = Bytes(vb, &q);
    u32 v = SnmpVarBindInteger(vb);
    switch (f.conv) {
    case MLC_OCTETS:
        std::memset(at, 0, f.width);
        if (n) {
            std::memcpy(at, q, n < f.width ? n : f.width);
        }
        return 0;
    case MLC_IP_HOST: Put32(at, BigEndian(q, n, 4)); return 0;
    case MLC_NET16: Put16(at, BigEndian(q, n, 2)); return 0;
    case MLC_NET16_OF_32:
        if (vb && vb->valueType == SNMP_OCTET_STRING && n == 4) {
            Put16(at, BigEndian(q, n, 4));
        } else {
            Put16(at, vb && vb->valueType == SNMP_INTEGER ? v : 0);
        }
        return 0;
    case MLC_MINUTES: Put32(at, v * 60u); return 0;
    case MLC_NUMBER_OR_BYTES: {
        u32 number = v;
        if (vb && vb->valueType == SNMP_OCTET_STRING) {
            number = 0;
            for (u16 i = 0; i < n; ++i) {
                number = (number << 8) | q[i];
            }
        }
        Put32(at, number);
        return 0;
    }
    case MLC_AT_NODE: {
        u32 network = BigEndian(q, n, 2);
        u8 node = n >= 3 ? q[2] : 0;
        if (f.arg == 0) {
            at[0] = node;
            Put16(at + 1, network);
        } else {
            Put16(at, network);
            at[2] = node;
        }
        return 0;
    }
    case MLC_SWAP_TWO_THREE: {
        u8 b = static_cast<u8>(v);
        *at = b == 2 ? 3 : b == 3 ? 2 : b;
        return 0;
    }
    case MLC_PORT_FLAGS: Put32(at, MLPortFlags(v)); return 0;
    case MLC_PORT_STATE:
        if (f.width == 1) {
            *at = static_cast<u8>(MLPortStateOf(v));
        } else {
            Put32(at, MLPortStateOf(v));
        }
        return 0;
    case MLC_IS_ONE: Put16(at, v == 1 ? 1 : 0); return 0;
    case MLC_LOW16_WIDE: Put32(at, v & 0xFFFFu); return 0;
    case MLC_LOW8_WIDE: Put16(at, v & 0xFFu); return 0;
    case MLC_PORT_FUNCTIONS:
        for (int i = 0; v != 1 && i < PORT_RECORD_COUNT; ++i) {
            auto* p = reinterpret_cast<PortRecord*>(record) + i;
            p->functions |= f.arg;
        }
        return 0;
    default: return ML_ERR_SNMP;
    }
}
