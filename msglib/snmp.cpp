#include "msglib/snmp.h"

#include "msglib/mlmem.h"

u32 SnmpAddVarBind(SNMP_CONTEXT* ctx, const u16* oid, u16 count, u8 valueType, const void* value, u16 valueLength)
{
    auto* vb = static_cast<SNMP_VARBIND*>(MLAllocZero(0, sizeof(SNMP_VARBIND)));
    if (!vb) {
        return ML_ERR_NO_MEMORY;
    }
    vb->valueType = valueType;
    if (count) {
        vb->oid = static_cast<u16*>(MLAllocZero(0, static_cast<u16>(count * 2)));
        if (!vb->oid) {
            MLFree(vb);
            return ML_ERR_NO_MEMORY;
        }
        MLCopy(oid, vb->oid, static_cast<u16>(count * 2));
        vb->oidLength = count;
    }
    if (value && valueLength) {
        vb->value = MLAllocZero(0, valueLength);
        if (!vb->value) {
            MLFree(vb->oid);
            MLFree(vb);
            return ML_ERR_NO_MEMORY;
        }
        MLCopy(value, vb->value, valueLength);
        vb->valueLength = valueLength;
    }
    SNMP_VARBIND** tail = &ctx->varBinds;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = vb;
    return 0;
}

void SnmpFreeVarBinds(SNMP_CONTEXT* ctx)
{
    if (!ctx) {
        return;
    }
    SNMP_VARBIND* vb = ctx->varBinds;
    while (vb) {
        SNMP_VARBIND* next = vb->next;
        MLFree(vb->oid);
        MLFree(vb->value);
        MLFree(vb);
        vb = next;
    }
    ctx->varBinds = nullptr;
}
