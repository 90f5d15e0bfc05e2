// Feeds arbitrary bytes to the SNMP decoder, in the console's form and with Trap-PDUs, and
// re-encodes what decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "msglib/snmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF) {
        return 0;
    }
    const u16 n = static_cast<u16>(size);
    for (u16 options : {u16(0), u16(SNMP_ALLOW_TRAP)}) {
        SNMP_CONTEXT ctx{};
        if (SnmpParseMessageEx(&ctx, data, n, options) == 0) {
            u8 out[546];
            u16 length = sizeof out;
            SnmpBuildMessageEx("public", 6, &ctx, out, &length, options);
            for (SNMP_VARBIND* vb = ctx.varBinds; vb; vb = vb->next) {
                char text[33];
                SnmpVarBindString(vb, text, 32);
                (void)SnmpVarBindInteger(vb);
            }
        } else if (ctx.varBinds) {
            __builtin_trap(); // a refused message appends nothing
        }
        SnmpFreeVarBinds(&ctx);
    }
    return 0;
}
