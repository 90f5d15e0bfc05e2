// Single entries of the device's user table E.1.5.1.1, keyed by the user name as a string index
// (E.1.5.1.1.c.n.b1...bn): three reads on the engine's row read, the add-or-change and the delete
// as synchronous sets.
#include <cstddef>
#include <cstring>

#include "msglib/core/mlentry.h"
#include "msglib/ops/reply_words.h"
#include "msglib/net/mlframe.h"
#include "msglib/ops/engine_rows.h"
#include "msglib/ops/handlers_info.h"
#include "msglib/records_stats.h"

namespace {

using UE = UserTableEntry;
constexpr u16 kColumnAt = 11;       // index of the column sub-identifier
constexpr u16 kRowPrefix = 12;      // E.1.5.1.1.c
const MLOid kColumn1 = MLEnt({1, 5, 1, 1, 1});

const MLItem kUserColumns[] = {
    {MLEnt({1, 5, 1, 1, 1}), {offsetof(UE, userName), sizeof(UE::userName), MLC_TEXT, 0}, 0},
    {MLEnt({1, 5, 1, 1, 2}), {offsetof(UE, password), sizeof(UE::password), MLC_TEXT, 0}, 0},
    {MLEnt({1, 5, 1, 1, 3}), {offsetof(UE, flags), 4, MLC_U32, 0}, 0},
    {MLEnt({1, 5, 1, 1, 4}), {offsetof(UE, dialBackNumber), sizeof(UE::dialBackNumber), MLC_TEXT, 0}, 0},
};

// The encoding of a password as the device generation keeps it.
u16 ReadEncoding(u16 socket, u16 serverType)
{
    if (socket != 0x4000) {
        return 3;
    }
    return serverType == 0x01CC || serverType == 0x01CD || serverType == 0x056A || serverType == 0x056B ? 2 : 1;
}

// The record's encoding, and the key rewritten with the name of the row delivered.
u32 FillEntry(ML_TASK* t, const MLRowReadRow&, u8* record)
{
    auto* e = reinterpret_cast<UE*>(record);
    e->passwordEncoding = ReadEncoding(t->deviceSocket, t->address.serverType);
    u16 n = 0;
    const u16* name = MLRowName(t, &n);
    auto* key = static_cast<UserTableKey*>(const_cast<void*>(t->key));
    u16 length = n > kRowPrefix ? name[kRowPrefix] : 0;
    if (key && key->name && length <= USER_TABLE_KEY_ROOM && n == kRowPrefix + 1 + length) {
        key->nameLength = length;
        key->valueType = SNMP_OCTET_STRING;
        for (u16 i = 0; i < length; ++i) {
            key->name[i] = static_cast<u8>(name[kRowPrefix + 1 + i]);
        }
    }
    return 0;
}

const MLAtomRow kUserWords = {ATOM_USER_ENTRY, ML_FORM_REQUESTS, ML_REPLY_WORD(ATOM_USER_ENTRY),
                               sizeof(UE), ML_CLEAR_NONE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0};
constexpr u8 kUserFlags = ML_ROWS_ONE | ML_ROWS_QUIET_FAILURES | ML_ROWS_GET_NAMES_ROW;
const MLRowReadRow kUserRead = {&kUserWords, nullptr, 0, kUserFlags, MLEnt({1, 5, 1, 1, 1, 0}), kRowPrefix,
                                 kUserColumns, 4, BER_MAX_OID, ML_ERR_NO_USERS, FillEntry};

// Column c of the key's row: 0, or 0x802B for a name longer than the key's room.
u32 RowName(const UserTableKey* key, u16 column, u16* name, u16* length)
{
    if (key->nameLength > USER_TABLE_KEY_ROOM || !key->name) {
        return ML_ERR_BAD_VARIABLE;
    }
    u16 n = MLBuildOid(kColumn1, name);
    name[kColumnAt] = column;
    name[n++] = key->nameLength;
    for (u16 i = 0; i < key->nameLength; ++i) {
        name[n++] = key->name[i];
    }
    *length = n;
    return 0;
}

const UserTableKey* KeyOf(const void* key) { return static_cast<const UserTableKey*>(key); }
bool Empty(const UserTableKey* key) { return !key || key->nameLength == 0; }

// The reads: by name at once, or GetNext from a name (or from column 1's start) then by name.
u32 Read(const MLGetArgs& a, ML_STEP entry, bool byName)
{
    if (a.task) {
        return MLRunRowRead(a, entry, kUserRead);
    }
    const UserTableKey* key = KeyOf(a.key);
    if (Empty(key)) {
        return MLRunRowRead(a, entry, kUserRead);
    }
    u16 name[BER_MAX_OID];
    u16 n = 0;
    if (u32 r = RowName(key, 1, name, &n)) {
        return r;
    }
    return MLRunRowRead(a, entry, kUserRead, name, n, byName);
}

MLSetArgs SetArgsOf(const void* community, ML_ADDRESS* address, ML_CANCEL_CHECK cancel)
{
    return MLSetArgs{ATOM_USER_ENTRY, community, nullptr, nullptr, address, 0, 0, cancel, nullptr, nullptr};
}

// One SetRequest of column 1 alone: the name (creates a row) or empty (deletes it).
u32 SetName(const MLSetArgs& s, const UserTableKey* key, const char* value, u16 length, u32 requestId,
            SNMP_CONTEXT* ctx)
{
    u16 name[BER_MAX_OID];
    u16 n = 0;
    u32 r = RowName(key, 1, name, &n);
    if (r == 0) {
        ctx->pduType = SNMP_PDU_SET;
        r = SnmpAddVarBind(ctx, name, n, SNMP_OCTET_STRING, value, length);
    }
    if (r == 0) {
        r = MLSetExchange(s, ctx, requestId);
    }
    SnmpFreeVarBinds(ctx);
    return r;
}

// One attempt of the add-or-change: 0, a failure that ends the request (0x800B, 0x800F, 0x802B),
// or a failed attempt (0x8010, 0x8010 + e, and 0x8024 when the row had to be created).
u32 SetAttempt(const MLSetArgs& s, const UserTableKey* key, const UE* e, bool* created)
{
    SNMP_CONTEXT ctx{};
    ctx.pduType = SNMP_PDU_SET;
    u16 name[BER_MAX_OID];
    u16 n = 0;
    u32 r = RowName(key, 1, name, &n);
    for (u16 c = 1; r == 0 && c <= 4; ++c) {
        name[kColumnAt] = c;
        u32 flags = e->flags;
        switch (c) {
        case 1: r = SnmpAddVarBind(&ctx, name, n, SNMP_OCTET_STRING, e->userName, strnlen(e->userName, 34)); break;
        case 2:
            r = SnmpAddVarBind(&ctx, name, n, SNMP_OCTET_STRING, e->password, e->passwordEncoding == 1 ? 16 : 27);
            break;
        case 3: r = SnmpAddVarBind(&ctx, name, n, SNMP_INTEGER, &flags, 4); break;
        default:
            r = SnmpAddVarBind(&ctx, name, n, SNMP_OCTET_STRING, e->dialBackNumber, strnlen(e->dialBackNumber, 72));
        }
    }
    if (r == 0) {
        r = MLSetExchange(s, &ctx, 1);
    }
    bool missing = r == ML_ERR_SNMP + 4 && ctx.errorIndex == 2; // readOnly at index 2: no such row
    SnmpFreeVarBinds(&ctx);
    if (missing) {
        if (u32 c = SetName(s, key, e->userName, static_cast<u16>(strnlen(e->userName, 34)), 1, &ctx);
            c == ML_ERR_BUILD_PACKET || c == ML_ERR_COMMS) {
            return c;
        }
        *created = true;
        return ML_ERR_NO_USERS;
    }
    return r == ML_ERR_CANCELLED ? u32{ML_ERR_COMMS} : r;
}

bool EndsAttempts(u32 r) { return r == 0 || r == ML_ERR_BUILD_PACKET || r == ML_ERR_COMMS || r == ML_ERR_BAD_VARIABLE; }

} // namespace

u32 MLUserTableGetEntry(const MLGetArgs& a) { return Read(a, MLUserTableGetEntry, true); }

u32 MLUserTableGetNextEntry(const MLGetArgs& a)
{
    if (!a.task && Empty(KeyOf(a.key))) {
        return ML_ERR_ILLEGAL_CALL;
    }
    return Read(a, MLUserTableGetNextEntry, false);
}

u32 MLUserTableGetExactEntry(const MLGetArgs& a)
{
    if (!a.task && Empty(KeyOf(a.key))) {
        return ML_ERR_NO_USERS;
    }
    return Read(a, MLUserTableGetExactEntry, true);
}

u32 MLUserTableSetEntry(const MLSetEntryArgs& a)
{
    const UserTableKey* key = KeyOf(a.key);
    if (Empty(key)) {
        return ML_ERR_NO_USERS;
    }
    if (!a.secondBuffer || !a.address) {
        return ML_ERR_NO_BUFFER;
    }
    if (key->nameLength > USER_TABLE_KEY_ROOM) {
        return ML_ERR_BAD_VARIABLE;
    }
    const MLSetArgs s = SetArgsOf(a.community, a.address, a.cancelCheck);
    const auto* e = static_cast<const UE*>(a.secondBuffer);
    bool created = false;
    u32 r = 0;
    for (u32 attempt = 0; attempt <= a.retries; ++attempt) {
        r = SetAttempt(s, key, e, &created);
        if (EndsAttempts(r)) {
            break;
        }
    }
    if (r != 0 && created) {
        SNMP_CONTEXT ctx{};
        SetName(s, key, "", 0, 10, &ctx); // no user is left without a password
    }
    return r;
}

u32 MLUserTableDeleteEntry(const MLDeleteEntryArgs& a)
{
    const UserTableKey* key = KeyOf(a.key);
    if (Empty(key)) {
        return ML_ERR_NO_USERS;
    }
    if (!a.address) {
        return ML_ERR_NO_BUFFER;
    }
    SNMP_CONTEXT ctx{};
    u32 r = SetName(SetArgsOf(a.community, a.address, a.cancelCheck), key, "", 0, 10, &ctx);
    return r == ML_ERR_CANCELLED ? u32{ML_ERR_COMMS} : r;
}

void MLInstallUserTableHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET_ENTRY, ATOM_USER_ENTRY, MLUserTableGetEntry);
    install.get(ML_REQ_GET_NEXT_ENTRY, ATOM_USER_ENTRY, MLUserTableGetNextEntry);
    install.get(ML_REQ_GET_EXACT_ENTRY, ATOM_USER_ENTRY, MLUserTableGetExactEntry);
    install.setEntry(ATOM_USER_ENTRY, MLUserTableSetEntry);
    install.deleteEntry(ATOM_USER_ENTRY, MLUserTableDeleteEntry);
}
