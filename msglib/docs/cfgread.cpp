// The configuration document read: one key line into its record field, the reading hooks and
// the serial port families.
#include "msglib/docs/cfgdocshared.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "msglib/core/mlmem.h"
#include "msglib/text/listsect.h"

namespace cfgdoc {

// --- reading one row ---------------------------------------------------------------------

void PutField(u8* field, u16 size, long long v)
{
    if (size == 1) {
        *field = static_cast<u8>(v);
    } else if (size == 2) {
        CfgPut16(field, static_cast<u16>(v));
    } else {
        CfgPut32(field, static_cast<u32>(v));
    }
}


u32 ReadHook(TEXT_TRANSFER& tx, CfgRecord* rec, const Row& row, u8* base, const char* value);

u32 StoreRow(TEXT_TRANSFER& tx, CfgRecord* rec, const Row& row, u8* base, const char* value)
{
    u8* field = base + row.off;
    switch (row.form) {
    case F_FLAG:
    case F_DECFLAG:
        PutField(field, row.size, CfgParseBool(value));
        return 0;
    case F_DEC:
    case F_UDEC:
    case F_DEC8:
        PutField(field, row.size, ParseDecimal(value));
        return 0;
    case F_DEC_N16:
    case F_RING:
        PutField(field, row.size, CfgParseNumber16(value));
        return 0;
    case F_HEX32:
        PutField(field, row.size, CfgParseNumber32(value));
        return 0;
    case F_IPV4:
        CfgParseIpAddress(value, field);
        return 0;
    case F_TEXT: {
        if (!tx.quoting && row.size > 1) {
            // Without quoting the text is the value less a leading double quote, as it stands.
            const char* p = value + (value[0] == '"' ? 1 : 0);
            if ((row.flags & K_NONEMPTY) && p[0] == '\0') {
                return 0;
            }
            std::size_t n = strnlen(p, row.aux < row.size - 1u ? row.aux : row.size - 1u);
            if (const void* lf = std::memchr(p, '\n', n)) {
                n = static_cast<std::size_t>(static_cast<const char*>(lf) - p); // see CfgCopyValue
            }
            std::memcpy(field, p, n);
            std::memset(field + n, 0, row.size - n);
            return 0;
        }
        char text[TEXT_FIELD_MAX + 1];
        Decode(tx, value, text, row.aux);
        if ((row.flags & K_NONEMPTY) && text[0] == '\0') {
            return 0;
        }
        CfgSetText(reinterpret_cast<char*>(field), row.size, text);
        return 0;
    }
    case F_WORD: {
        if (!tx.quoting) {
            // No word is as long as the 63 characters that decoding keeps, so the value less
            // a leading double quote compares as its decoded text would.
            *field = WordValue(row.aux, value + (value[0] == '"' ? 1 : 0));
            return 0;
        }
        char text[64];
        Decode(tx, value, text, sizeof text - 1);
        *field = WordValue(row.aux, text);
        return 0;
    }
    case F_USAGE:
        if (CfgParseBool(value)) {
            *field = static_cast<u8>(*field | row.aux);
        } else {
            *field = static_cast<u8>(*field & ~row.aux);
        }
        return 0;
    case F_HOOK:
        return ReadHook(tx, rec, row, base, value);
    }
    return 0;
}


// The row of a key: the first row whose keyword the key matches (no table holds two rows
// whose keywords match the same key); rows of kind 300 only in a kind-300 document.
const Row* FindRow(const TEXT_TRANSFER& tx, const Row* rows, u8 count, const char* key)
{
    const bool k300 = IsKind300(tx);
    for (u8 i = 0; i < count; ++i) {
        if ((rows[i].flags & K_300) && !k300) {
            continue;
        }
        if (KeyMatches(key, rows[i].kw)) {
            return &rows[i];
        }
    }
    return nullptr;
}

void KeepUnknown(TEXT_TRANSFER& tx, CfgRecord* rec, const char* header, const char* key, const char* value)
{
    CfgKeepUnknown(tx, rec->kept, header, key, value);
}

// A key of a section of record fields (base: the record or one frame block).
u32 ReadSection(TEXT_TRANSFER& tx, CfgRecord* rec, const Section& s, u8* base, const char* key, const char* value,
                const char* header)
{
    const Row* row = FindRow(tx, s.rows, s.count, key);
    if (!row) {
        KeepUnknown(tx, rec, header, key, value);
        return 0;
    }
    if (row->form == F_HOOK && row->aux == H_ATPASSWORD) {
        // A password text that does not decode is kept as it came, so that it goes back
        // unchanged; the field keeps what it held.
        if (!CfgReadAtPassword(tx, reinterpret_cast<char*>(base + row->off), row->size, value)) {
            KeepUnknown(tx, rec, header, key, value);
        }
        return 0;
    }
    return StoreRow(tx, rec, *row, base, value);
}

// --- hooks: reading ----------------------------------------------------------------------

u32 ReadCommunity(TEXT_TRANSFER& tx, CfgRecord* rec, const char* key, const char* value)
{
    bool name = EqualFolded(key, CfgKeyword(KW_COMMUNITY_NAME), 13);
    bool access = !name && EqualFolded(key, CfgKeyword(KW_COMMUNITY_ACCESS), 15);
    if (!name && !access) {
        return 0; // neither form: dropped
    }
    long long n = ParseDecimal(key + (name ? 13 : 15));
    char text[72];
    Decode(tx, value, text, name ? 71 : sizeof text - 1);
    if (!IsKind300(tx)) {
        long long row = n > 1 ? n - 1 : n;
        if (row < 0 || row >= static_cast<long long>(CFG_COMMUNITY_ROWS)) {
            return ML_ERR_INVALID_DATA;
        }
        CFG_COMMUNITY_ROW& r = rec->data.community[row];
        if (name) {
            CfgSetText(r.name, sizeof r.name, text);
        } else {
            r.access = WordValue(W_ACCESS, text);
        }
        return 0;
    }
    if (!tx.itemCallback) {
        return 0;
    }
    if (n < 0 || n > 0xFFFF) {
        return ML_ERR_INVALID_DATA;
    }
    COMMUNITY_ENTRY entry{};
    entry.row = static_cast<u16>(n);
    if (name) {
        CfgSetText(entry.name, sizeof entry.name, text);
    } else {
        entry.access = WordValue(W_ACCESS, text);
    }
    VARIABLE_CONFIG_ITEM item{tx.documentKind, name ? TAG_COMMUNITY_NAME : TAG_COMMUNITY_ACCESS, &entry, 0};
    tx.itemCallback(0, &item);
    return 0;
}

u32 ReadZones(TEXT_TRANSFER& tx, const char* value)
{
    if (!tx.itemCallback) {
        return 0;
    }
    u32 length = static_cast<u32>(std::strlen(value));
    u32 pos = 0;
    while (pos < length) {
        char name[33];
        u32 size = 32;
        u32 used = CfgTokenize(tx.quoting, value + pos, length - pos, ',', name, &size);
        if (used == 0) {
            break;
        }
        pos += used;
        if (name[0] != '\0') {
            VARIABLE_CONFIG_ITEM item{tx.documentKind, TAG_ZONE, name, 0};
            tx.itemCallback(0, &item);
        }
    }
    return 0;
}

u32 ReadHook(TEXT_TRANSFER& tx, CfgRecord* rec, const Row& row, u8* /*base*/, const char* value)
{
    CFG_RECORD& r = rec->data;
    switch (row.aux) {
    case H_DEFAULTTYPE: {
        char text[TEXT_FIELD_MAX + 1];
        Decode(tx, value, text, TEXT_FIELD_MAX);
        CfgSetText(r.defaultTypeText, sizeof r.defaultTypeText, text);
        r.binderyDefault = WordEqual(text, "bindery") ? 1 : 0;
        return 0;
    }
    case H_LLCSAP: {
        r.otherBridging = 0;
        if (!g_reader.netBeuiRead) {
            r.netBeuiBridging = 0;
        }
        u32 length = static_cast<u32>(std::strlen(value));
        u32 pos = 0;
        while (pos < length) {
            char piece[32];
            u32 size = 31;
            u32 used = CfgTokenize(tx.quoting, value + pos, length - pos, ',', piece, &size);
            if (used == 0) {
                break;
            }
            pos += used;
            if (piece[0] == '\0') {
                continue;
            }
            u16 sap = CfgParseNumber16(piece);
            switch (sap) {
            case 0x00: case 0x02: case 0x04: case 0x05: case 0x08: case 0xE4: case 0xF4: case 0xF5:
                r.otherBridging = 1;
                break;
            case 0xF0:
                if (!g_reader.netBeuiRead) {
                    r.netBeuiBridging = 1;
                }
                break;
            case 0xFF:
                r.otherBridging = 0;
                r.netBeuiBridging = 0;
                break;
            default:
                break;
            }
        }
        return 0;
    }
    case H_NETBEUI:
        r.netBeuiBridging = CfgParseBool(value);
        g_reader.netBeuiRead = true;
        return 0;
    case H_TRAPADDR: {
        // A type read before as IP keeps the IPv4 form even for an address that begins with
        // "0", so that what the writer wrote for that type reads back the same.
        bool ipx = r.trapHostType == 2 ||
                   (r.trapHostType != 1 && (strncasecmp(value, "0x", 2) == 0 || value[0] == '0'));
        if (ipx) {
            CfgParseIpxAddress(value, r.trapHostAddress);
            if (r.trapHostAddress[10] == 0 && r.trapHostAddress[11] == 0) {
                MLPutBE16(r.trapHostAddress + 10, ML_SOCKET_TRAP);
            }
        } else {
            CfgParseIpAddress(value, r.trapHostAddress);
        }
        return 0;
    }
    case H_NETRANGE:
        r.netRangeStart = static_cast<u16>(CfgParseRangeLow(value));
        r.netRangeEnd = static_cast<u16>(CfgParseRangeHigh(value));
        return 0;
    case H_ZONE:
        return ReadZones(tx, value);
    case H_ATPASSWORD: // read by ReadSection
        break;
    }
    return 0;
}

// --- serial families: reading ------------------------------------------------------------

u32 ReadSerial(TEXT_TRANSFER& tx, CfgRecord* rec, const Family& fam, unsigned n, const char* key, const char* value,
               const char* header)
{
    const Row* row = FindRow(tx, fam.rows, fam.count, key);
    if (!row) {
        // Kept once for a wildcard section (its call for block 1), every time for a port.
        KeepUnknown(tx, rec, header, key, value);
        return 0;
    }
    bool usage = row->form == F_USAGE;
    auto apply = [&](unsigned b, bool fromPort) {
        u32& mask = g_reader.portKeyMask[b];
        u8& set = g_reader.usageSet[b][fam.usageIndex];
        if (!fromPort) {
            if (usage ? (set & row->aux) != 0 : (mask & row->bit) != 0) {
                return;
            }
        } else if (usage) {
            set = static_cast<u8>(set | row->aux);
        } else {
            mask |= row->bit;
        }
        StoreRow(tx, rec, *row, reinterpret_cast<u8*>(&rec->data.port[b]), value);
    };
    if (n == 0) {
        // Block 0 is never named by a port section, so the wildcard always stores there; a
        // value that replaces its field whole is then copied to the other blocks, while an
        // address (whose reading may keep bytes of the field) is read into each of them.
        apply(0, false);
        const u8* from = reinterpret_cast<const u8*>(&rec->data.port[0]) + row->off;
        for (unsigned b = 1; b < CFG_PORT_BLOCKS; ++b) {
            if (row->form == F_IPV4) {
                apply(b, false);
                continue;
            }
            if (usage ? (g_reader.usageSet[b][fam.usageIndex] & row->aux) != 0 : (g_reader.portKeyMask[b] & row->bit) != 0) {
                continue;
            }
            u8* to = reinterpret_cast<u8*>(&rec->data.port[b]) + row->off;
            if (usage) {
                *to = static_cast<u8>((*to & ~row->aux) | (*from & row->aux));
            } else {
                std::memcpy(to, from, row->size);
            }
        }
    } else {
        apply(n, true);
    }
    return 0;
}

} // namespace cfgdoc
