// The configuration text document. Every section is a table of keys and value forms; one
// generic reader and one generic writer walk the tables, the same rows serve the four IPX
// frame blocks and the nine blocks of each serial family, and a few named hooks carry the
// rules that no form expresses (the bindery default type, the LLC SAP list, the trap host
// address, the AppleTalk network range, zone list and passwords, the community rows).
#include "msglib/docs/cfgdoc.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "msglib/core/mlmem.h"
#include "msglib/docs/cfgdoctables.h"
#include "msglib/text/listsect.h"
#include "msglib/text/texthelpers.h"

using namespace cfgdoc;

namespace {

CFG_READER_STATE g_reader;

constexpr u16 OBJECT_CONFIG = TEXT_OBJECT_CONFIG;

bool IsKind300(const TEXT_TRANSFER& tx) { return tx.documentKind == TEXT_KIND_CONFIG_300; }

// Signed decimal: leading blanks and a sign allowed, the leading digits read; the result is
// cut to the field's width by the caller.
long long ParseDecimal(const char* v)
{
    while (*v == ' ' || *v == '\t') {
        ++v;
    }
    bool negative = false;
    if (*v == '+' || *v == '-') {
        negative = *v == '-';
        ++v;
    }
    long long n = 0;
    while (*v >= '0' && *v <= '9') {
        if (n < 1000000000000LL) {
            n = n * 10 + (*v - '0');
        }
        ++v;
    }
    return negative ? -n : n;
}

bool WordEqual(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

constexpr const TextFoldTable& kFold = kTextFold;

char UpperAscii(char c) { return static_cast<char>(kFold.c[static_cast<u8>(c)]); }

// n bytes of a and b equal with letters folded: strncasecmp(a, b, n) == 0 when b has n
// characters before its end (a NUL of a ends the walk at a pair that differs).
bool EqualFolded(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && kFold.c[static_cast<u8>(a[i])] != kFold.c[static_cast<u8>(b[i])]) {
            return false;
        }
    }
    return true;
}

// The keywords with their lengths and folded texts, taken once: key lookups and the writer
// need no strlen and no case-blind compare function per keyword.
struct KeywordInfo {
    static constexpr std::size_t kMax = 32; // longer keywords are matched the general way
    const char* text[CFG_KEYWORD_COUNT] = {};
    u8 length[CFG_KEYWORD_COUNT] = {};
    bool plain[CFG_KEYWORD_COUNT] = {}; // short and without blanks or tabs
    bool lineKey[CFG_KEYWORD_COUNT] = {}; // can stand as the key of a written line as it is
    char folded[CFG_KEYWORD_COUNT][kMax] = {};
    KeywordInfo()
    {
        for (u16 k = 0; k < CFG_KEYWORD_COUNT; ++k) {
            const char* text = CfgKeyword(k);
            this->text[k] = text;
            std::size_t n = std::strlen(text);
            length[k] = static_cast<u8>(n < 255 ? n : 255);
            plain[k] = n < kMax && std::strpbrk(text, " \t") == nullptr;
            lineKey[k] = n > 0 && text[0] != '[' && std::strpbrk(text, "=\"\\\r\n") == nullptr;
            for (std::size_t i = 0; plain[k] && i < n; ++i) {
                folded[k][i] = static_cast<char>(kFold.c[static_cast<u8>(text[i])]);
            }
        }
    }
};

// Built when the library is loaded (the keyword table it reads is constant data).
const KeywordInfo g_keywords;

inline const KeywordInfo& Keywords() { return g_keywords; }

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// Whether key equals keyword kw in CfgKeyEqual's sense. Against a keyword without blanks the
// two walks agree pair by pair until the key shows a blank or tab: a pair that differs before
// that settles it, and only a key with a blank where the walk stands is handed on to
// CfgKeyEqual itself.
bool KeyMatches(const char* key, u16 kw)
{
    const KeywordInfo& info = Keywords();
    if (!info.plain[kw]) {
        return CfgKeyEqual(key, info.text[kw]) == 0;
    }
    // Each character as the keyword has it (the common case) or folded to its letter.
    const char* t = info.text[kw];
    const char* f = info.folded[kw];
    const u32 n = info.length[kw];
    for (u32 i = 0;; ++i) {
        const char c = key[i];
        if (i == n) {
            return c == '\0' || (IsBlankChar(c) && CfgKeyEqual(key, t) == 0);
        }
        if (c != t[i] && kFold.c[static_cast<u8>(c)] != static_cast<u8>(f[i])) {
            return IsBlankChar(c) && CfgKeyEqual(key, t) == 0;
        }
    }
}

// strcasecmp(text, keyword kw) == 0 for a text of length characters, with the keyword's
// length and folded text taken once.
bool IsWord(const char* text, std::size_t length, u16 kw)
{
    const KeywordInfo& info = Keywords();
    if (!info.plain[kw]) {
        return strcasecmp(text, CfgKeyword(kw)) == 0;
    }
    if (length != info.length[kw]) {
        return false;
    }
    return EqualFolded(text, info.folded[kw], length);
}

// Decimal text of v into out (at least 12 bytes); returns its length.
u32 FormatDecimal(long v, char* out)
{
    char* const start = out;
    char digits[12];
    int n = 0;
    unsigned long u = v < 0 ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) {
        *out++ = '-';
    }
    while (n > 0) {
        *out++ = digits[--n];
    }
    *out = '\0';
    return static_cast<u32>(out - start);
}

// The value with quotes and escapes resolved (kind 300) into out of max characters.
void Decode(const TEXT_TRANSFER& tx, const char* value, char* out, u32 max) { CfgCopyValue(tx.quoting, value, out, max); }

std::size_t FieldLength(const char* field, std::size_t width)
{
    const void* end = std::memchr(field, '\0', width);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : width;
}

// 0 when the two texts (each bounded by width) are equal; exact or without letter case.
bool TextsDiffer(const char* a, const char* b, std::size_t width, bool exact)
{
    // One walk: the first pair that differs is a difference of the texts or of their
    // lengths (where one has its NUL); a NUL of both ends two equal texts.
    for (std::size_t i = 0; i < width; ++i) {
        if (a[i] != b[i] && (exact || kFold.c[static_cast<u8>(a[i])] != kFold.c[static_cast<u8>(b[i])])) {
            return true;
        }
        if (a[i] == '\0') {
            return false;
        }
    }
    return false;
}

// --- word tables -------------------------------------------------------------------------

// The keyword of the written word of value v, or 0 when v is outside the table.
u16 WordKeyword(u8 word, unsigned v)
{
    switch (word) {
    case W_FLOW:
        return v <= 3 ? static_cast<u16>(KW_FLOW_NONE + v) : 0;
    case W_RATE:
        return v <= 6 ? static_cast<u16>(KW_RATE_2400 + v) : 0;
    case W_HOSTTYPE:
        return v == 1 ? KW_IP : v == 2 ? KW_IPX : KW_NONE;
    case W_ACCESS:
        return v <= 3 ? static_cast<u16>(KW_ACCESS_NONE + v) : 0;
    }
    return 0;
}

// The written word of value v, or null when v is outside the table.
const char* WordText(u8 word, unsigned v)
{
    u16 kw = WordKeyword(word, v);
    return kw ? CfgKeyword(kw) : nullptr;
}

u8 WordValue(u8 word, const char* text)
{
    const std::size_t length = std::strlen(text);
    switch (word) {
    case W_FLOW:
        if (IsWord(text, length, KW_FLOW_NONE)) {
            return 0;
        }
        if (IsWord(text, length, KW_FLOW_NONE + 1)) {
            return 1;
        }
        if (IsWord(text, length, KW_FLOW_NONE + 3)) {
            return 3;
        }
        return 2;
    case W_RATE:
        for (unsigned v = 0; v <= 6; ++v) {
            if (v != 2 && IsWord(text, length, static_cast<u16>(KW_RATE_2400 + v))) {
                return static_cast<u8>(v);
            }
        }
        return 2;
    case W_HOSTTYPE:
        if (IsWord(text, length, KW_IP)) {
            return 1;
        }
        return IsWord(text, length, KW_IPX) ? 2 : 0;
    case W_ACCESS: {
        static const struct {
            u16 kw;
            u8 access;
        } words[] = {
            {KW_ACCESS_NONE + 1, 1}, {KW_RO, 1}, {KW_READ, 1},          {KW_ACCESS_NONE + 2, 2},
            {KW_CLEAR, 2},           {KW_CLEAR_STATS, 2},               {KW_ACCESS_NONE + 3, 3},
            {KW_CONF, 3},            {KW_CONFIG, 3},
        };
        for (const auto& w : words) {
            if (IsWord(text, length, w.kw)) {
                return w.access;
            }
        }
        return 0;
    }
    }
    return 0;
}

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

unsigned GetField(const u8* field, u16 size)
{
    if (size == 1) {
        return *field;
    }
    return size == 2 ? CfgGet16(field) : CfgGet32(field);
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

// The row after the last one found, in its table: documents list the keys of a section in
// about the table's order, so the search starts there and goes round. No table holds two
// rows whose keywords match the same key, so where it starts does not change what it finds.
struct RowHint {
    const Row* rows = nullptr;
    u8 next = 0;
};
RowHint g_hint;

constexpr u32 KEY_LENGTH_UNKNOWN = 0xFFFFFFFFu;

const Row* FindRowGeneral(const TEXT_TRANSFER& tx, const Row* rows, u8 count, const char* key);

// The row of a key: with its length known, a row whose keyword has that length and the same
// letters is the key's row (no other row can match it too); any other key, a key with blanks
// among them, is searched for the general way.
const Row* FindRow(const TEXT_TRANSFER& tx, const Row* rows, u8 count, const char* key, u32 keyLength)
{
    if (keyLength != KEY_LENGTH_UNKNOWN) {
        const KeywordInfo& info = Keywords();
        const bool k300 = IsKind300(tx);
        for (u8 i = 0; i < count; ++i) {
            const u16 kw = rows[i].kw;
            if (info.length[kw] != keyLength || !info.plain[kw] || ((rows[i].flags & K_300) && !k300)) {
                continue;
            }
            if (std::memcmp(key, info.text[kw], keyLength) == 0 || EqualFolded(key, info.folded[kw], keyLength)) {
                g_hint.rows = rows;
                g_hint.next = static_cast<u8>(i + 1);
                return &rows[i];
            }
        }
    }
    return FindRowGeneral(tx, rows, count, key);
}

const Row* FindRowGeneral(const TEXT_TRANSFER& tx, const Row* rows, u8 count, const char* key)
{
    const bool k300 = IsKind300(tx);
    u8 i = (g_hint.rows == rows && g_hint.next < count) ? g_hint.next : 0;
    for (u8 tried = 0; tried < count; ++tried, i = static_cast<u8>(i + 1 < count ? i + 1 : 0)) {
        if ((rows[i].flags & K_300) && !k300) {
            continue;
        }
        if (KeyMatches(key, rows[i].kw)) {
            g_hint.rows = rows;
            g_hint.next = static_cast<u8>(i + 1);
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
u32 ReadSection(TEXT_TRANSFER& tx, CfgRecord* rec, const Section& s, u8* base, const char* key, u32 keyLength,
                const char* value, const char* header)
{
    const Row* row = FindRow(tx, s.rows, s.count, key, keyLength);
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

u32 ReadSerial(TEXT_TRANSFER& tx, CfgRecord* rec, const Family& fam, unsigned n, const char* key, u32 keyLength,
               const char* value, const char* header)
{
    const Row* row = FindRow(tx, fam.rows, fam.count, key, keyLength);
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

// --- writing -----------------------------------------------------------------------------

struct Writer {
    TEXT_TRANSFER& tx;
    const char* pending = nullptr; // header to write with the section's first line
    u32 pendingLength = 0;
    char headerText[40] = {};
};

u32 Emit(Writer& w, const char* key, const char* value)
{
    u32 r = CfgWriteLine(w.tx, key, value, w.pending, OBJECT_CONFIG);
    w.pending = nullptr;
    return r;
}

// A keyword that cannot stand as a key as it is goes through the general writer.
__attribute__((noinline)) u32 EmitGeneral(Writer& w, u16 kw, const char* value, u32 length)
{
    char text[TEXT_FIELD_MAX + 1];
    std::memcpy(text, value, length);
    text[length] = '\0';
    return Emit(w, CfgKeyword(kw), text);
}

// A line whose key is keyword kw and whose value (length characters, at most 255) holds no
// NUL, CR or LF.
u32 EmitKnown(Writer& w, u16 kw, const char* value, u32 length)
{
    const KeywordInfo& info = Keywords();
    if (!info.lineKey[kw]) {
        return EmitGeneral(w, kw, value, length);
    }
    u32 r = CfgWriteKeyLine(w.tx, info.text[kw], info.length[kw], value, length, w.pending, w.pendingLength,
                            OBJECT_CONFIG);
    w.pending = nullptr;
    return r;
}

void BeginSection(Writer& w, const char* header, std::size_t n)
{
    if (n >= sizeof w.headerText) {
        n = sizeof w.headerText - 1;
    }
    std::memmove(w.headerText, header, n);
    w.headerText[n] = '\0';
    w.pending = w.headerText;
    w.pendingLength = static_cast<u32>(n);
}

void BeginSection(Writer& w, const char* header) { BeginSection(w, header, std::strlen(header)); }

// The length of a text field of at most width characters, or -1 when a CR or LF stands in
// it before its end.
long PlainFieldLength(const char* field, std::size_t width)
{
    const char* end = TextFindAny<'\0', '\r', '\n'>(field, field + width);
    if (end != field + width && *end != '\0') {
        return -1;
    }
    return static_cast<long>(end - field);
}

// Puts a text through the value quoting of the document (separator 0: a whole value).
u32 EmitText(Writer& w, const char* key, const char* text, std::size_t width, char separator = 0)
{
    char plain[TEXT_FIELD_MAX + 1];
    std::size_t n = FieldLength(text, width < sizeof plain ? width : sizeof plain - 1);
    std::memcpy(plain, text, n);
    plain[n] = '\0';
    char quoted[CfgQuotedSize(TEXT_FIELD_MAX)];
    if (!w.tx.quoting && plain[0] == '"') {
        // Without quoting the reader passes over a leading double quote: one more goes first,
        // so that the text reads back as it is.
        quoted[0] = '"';
        std::memcpy(quoted + 1, plain, n + 1);
        return Emit(w, key, quoted);
    }
    int q = CfgQuoteValue(w.tx.quoting, plain, separator, quoted, sizeof quoted);
    if (q < 0) {
        return ML_ERR_INVALID_DATA;
    }
    return Emit(w, key, q == 1 ? quoted : plain);
}

// EmitText for a row's keyword: without quoting, a text free of line breaks is written from
// its field as it stands.
u32 EmitFieldText(Writer& w, u16 kw, const char* text, std::size_t width)
{
    if (!w.tx.quoting && text[0] != '"') {
        long n = PlainFieldLength(text, width < TEXT_FIELD_MAX ? width : TEXT_FIELD_MAX);
        if (n >= 0) {
            return EmitKnown(w, kw, text, static_cast<u32>(n));
        }
    }
    return EmitText(w, CfgKeyword(kw), text, width);
}

bool RowDiffers(const Row& row, const u8* cur, const u8* base)
{
    const u8* a = cur + row.off;
    const u8* b = base + row.off;
    switch (row.form) {
    case F_TEXT:
        return TextsDiffer(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                           row.cmp ? row.cmp : row.size, (row.flags & K_CASE) != 0);
    case F_USAGE:
        return ((*a ^ *b) & row.aux) != 0;
    default:
        switch (row.size) {
        case 1:
            return *a != *b;
        case 2:
            return std::memcmp(a, b, 2) != 0;
        case 4:
            return std::memcmp(a, b, 4) != 0;
        default:
            return std::memcmp(a, b, row.size) != 0;
        }
    }
}

u32 WriteHook(Writer& w, CfgRecord* rec, const CfgRecord* base, const Row& row, const u8* cur, const u8* old);

// Formats and writes one row of a block (cur), whole (old null) or when it differs.
u32 WriteRow(Writer& w, CfgRecord* rec, const CfgRecord* baseRec, const Row& row, const u8* cur, const u8* old)
{
    if (row.form == F_HOOK) {
        return WriteHook(w, rec, baseRec, row, cur, old);
    }
    if (old && !RowDiffers(row, cur, old)) {
        return 0;
    }
    const u16 key = row.kw;
    const u8* field = cur + row.off;
    char value[48];
    switch (row.form) {
    case F_FLAG:
        return EmitKnown(w, key, GetField(field, row.size) ? "1" : "0", 1);
    case F_USAGE:
        return EmitKnown(w, key, (*field & row.aux) ? "1" : "0", 1);
    case F_DECFLAG:
    case F_DEC:
    case F_DEC_N16:
        return EmitKnown(w, key, value, FormatDecimal(static_cast<i16>(GetField(field, row.size)), value));
    case F_DEC8:
    case F_UDEC:
        return EmitKnown(w, key, value, FormatDecimal(static_cast<long>(GetField(field, row.size)), value));
    case F_HEX32:
        CfgFormatHex32(GetField(field, row.size), value);
        return EmitKnown(w, key, value, 10);
    case F_RING: {
        unsigned v = GetField(field, row.size);
        int n = 0;
        if (v == 0) {
            value[0] = '\0';
        } else {
            n = std::snprintf(value, sizeof value, "0x%X", v);
        }
        return EmitKnown(w, key, value, static_cast<u32>(n));
    }
    case F_IPV4:
        CfgFormatIpAddress(field, value);
        return EmitKnown(w, key, value, static_cast<u32>(std::strlen(value)));
    case F_TEXT:
        return EmitFieldText(w, key, reinterpret_cast<const char*>(field), row.size);
    case F_WORD: {
        u16 word = WordKeyword(row.aux, *field);
        if (!word) {
            return ML_ERR_INVALID_DATA; // a value outside its word table
        }
        return EmitKnown(w, key, Keywords().text[word], Keywords().length[word]);
    }
    }
    return 0;
}

u32 WriteSection(Writer& w, CfgRecord* rec, const CfgRecord* baseRec, const Section& s, u16 headerKw,
                 const u8* cur, const u8* old)
{
    BeginSection(w, Keywords().text[headerKw], Keywords().length[headerKw]);
    const u8* order = old ? s.deltaOrder : s.wholeOrder;
    for (u8 i = 0; i < s.count; ++i) {
        const Row& row = s.rows[order ? order[i] : i];
        if ((row.flags & K_300) && !IsKind300(w.tx)) {
            continue;
        }
        u32 r = WriteRow(w, rec, baseRec, row, cur, old);
        if (r != 0) {
            return r;
        }
    }
    return 0; // w.pending is still set when the section wrote nothing
}

u32 WriteRecordSection(Writer& w, CfgRecord* rec, const CfgRecord* base, const Section& s, u16 headerKw)
{
    return WriteSection(w, rec, base, s, headerKw, reinterpret_cast<const u8*>(&rec->data),
                        base ? reinterpret_cast<const u8*>(&base->data) : nullptr);
}

u32 WriteFrame(Writer& w, CfgRecord* rec, const CfgRecord* base, unsigned frame, u16 headerKw)
{
    return WriteSection(w, rec, base, kFrameSection, headerKw,
                        reinterpret_cast<const u8*>(&rec->data.ipxFrame[frame]),
                        base ? reinterpret_cast<const u8*>(&base->data.ipxFrame[frame]) : nullptr);
}

// --- hooks: writing ----------------------------------------------------------------------

u32 WriteHook(Writer& w, CfgRecord* rec, const CfgRecord* baseRec, const Row& row, const u8* cur, const u8* old)
{
    CFG_RECORD& r = rec->data;
    const CFG_RECORD* b = baseRec ? &baseRec->data : nullptr;
    const char* key = CfgKeyword(row.kw);
    switch (row.aux) {
    case H_DEFAULTTYPE:
        if (!b) {
            // The record as it is: the text read earlier stands only while it agrees with the
            // bindery flag, so an unticked bindery default is never written as "bindery".
            const char* text = "internal";
            if (r.binderyDefault) {
                text = "bindery";
            } else if (r.defaultTypeText[0] != '\0' &&
                       strncasecmp(r.defaultTypeText, "bindery", sizeof r.defaultTypeText) != 0) {
                text = r.defaultTypeText;
            }
            return EmitText(w, key, text, sizeof r.defaultTypeText);
        }
        if (r.binderyDefault == b->binderyDefault) {
            return 0;
        }
        return Emit(w, key, r.binderyDefault ? "bindery" : "internal");
    case H_LLCSAP: {
        if (b && !(r.bridgeEnabled && (r.netBeuiBridging != b->netBeuiBridging || r.otherBridging != b->otherBridging))) {
            return 0;
        }
        static const char other[] = "0x00,0x02,0x04,0x05,0x08,0xE4,0xF4,0xF5";
        char value[64] = "";
        if (r.bridgeEnabled) {
            if (r.netBeuiBridging) {
                std::snprintf(value, sizeof value, "0xF0%s%s", r.otherBridging ? "," : "", r.otherBridging ? other : "");
            } else if (r.otherBridging) {
                std::snprintf(value, sizeof value, "%s", other);
            }
        }
        return Emit(w, key, value);
    }
    case H_NETBEUI:
        if (b && (r.netBeuiBridging == b->netBeuiBridging)) {
            return 0;
        }
        return Emit(w, key, r.netBeuiBridging ? "1" : "0");
    case H_TRAPADDR: {
        if (r.trapHostType == 2 && r.trapHostAddress[10] == 0 && r.trapHostAddress[11] == 0) {
            MLPutBE16(r.trapHostAddress + 10, ML_SOCKET_TRAP);
        }
        if (b) {
            std::size_t n = r.trapHostType == 1 ? 4 : 10;
            if (std::memcmp(r.trapHostAddress, b->trapHostAddress, n) == 0) {
                return 0;
            }
        }
        char value[48] = "";
        if (r.trapHostType == 1) {
            CfgFormatIpAddress(r.trapHostAddress, value);
        } else if (r.trapHostType == 2) {
            CfgFormatIpxAddress(r.trapHostAddress, value);
        }
        return Emit(w, key, value);
    }
    case H_NETRANGE: {
        if (b) {
            bool changed = r.netRangeStart != b->netRangeStart || r.netRangeEnd != b->netRangeEnd;
            bool relock = r.netLocked && !r.endNode && (r.netLocked != b->netLocked || r.endNode != b->endNode);
            if (!changed && !relock) {
                return 0;
            }
        }
        char value[16];
        std::snprintf(value, sizeof value, "%hu-%hu", r.netRangeStart, r.netRangeEnd);
        return Emit(w, key, value);
    }
    case H_ZONE:
        return 0; // the zone list follows the section (WriteZones)
    case H_ATPASSWORD: {
        const char* plain = reinterpret_cast<const char*>(cur + row.off);
        if (old) {
            if (!TextsDiffer(plain, reinterpret_cast<const char*>(old + row.off), row.size, true)) {
                return 0;
            }
        } else if (plain[0] == '\0') {
            return 0;
        }
        char text[64];
        u32 e = CfgFormatAtPassword(plain, row.size, text, sizeof text);
        return e != 0 ? e : EmitText(w, key, text, sizeof text);
    }
    }
    return 0;
}

// The key of a community row into key (size bytes): the keyword and the row's suffix, as
// "%s%s" would give them.
void CommunityKey(char* key, std::size_t size, u16 keyword, const char* suffix)
{
    std::size_t n = 0;
    for (const char* part : {CfgKeyword(keyword), suffix}) {
        std::size_t l = std::strlen(part);
        if (l > size - 1 - n) {
            l = size - 1 - n;
        }
        std::memcpy(key + n, part, l);
        n += l;
    }
    key[n] = '\0';
}

// Kind-200 community rows, or the kind-300 community entries of the callback.
u32 WriteCommunities(Writer& w, CfgRecord* rec, const CfgRecord* base)
{
    char key[24];
    char suffix[12];
    if (!IsKind300(w.tx)) {
        for (unsigned i = 0; i < CFG_COMMUNITY_ROWS; ++i) {
            const CFG_COMMUNITY_ROW& row = rec->data.community[i];
            const CFG_COMMUNITY_ROW* old = base ? &base->data.community[i] : nullptr;
            if (i == 0) {
                suffix[0] = '\0';
            } else {
                FormatDecimal(static_cast<long>(i + 1), suffix);
            }
            if (!old || TextsDiffer(row.name, old->name, sizeof row.name, true)) {
                CommunityKey(key, sizeof key, KW_COMMUNITY_NAME, suffix);
                char name[sizeof row.name];
                CfgSetText(name, sizeof name, row.name);
                u32 r = Emit(w, key, name);
                if (r != 0) {
                    return r;
                }
            }
            if (!old || row.access != old->access) {
                const char* word = WordText(W_ACCESS, row.access);
                if (!word) {
                    return ML_ERR_INVALID_DATA;
                }
                CommunityKey(key, sizeof key, KW_COMMUNITY_ACCESS, suffix);
                u32 r = Emit(w, key, word);
                if (r != 0) {
                    return r;
                }
            }
        }
        return 0;
    }
    if (!w.tx.itemCallback) {
        return 0;
    }
    for (;;) {
        VARIABLE_CONFIG_ITEM item{w.tx.documentKind, TAG_COMMUNITY_NEXT, nullptr, 0};
        u32 answer = w.tx.itemCallback(0, &item);
        if (answer == ML_END_OF_LIST) {
            return 0;
        }
        if (answer != 0) {
            return answer;
        }
        if (!item.record) {
            continue;
        }
        const auto* e = static_cast<const COMMUNITY_ENTRY*>(item.record);
        if (e->row == 0) {
            suffix[0] = '\0';
        } else {
            FormatDecimal(static_cast<long>(e->row), suffix);
        }
        CommunityKey(key, sizeof key, KW_COMMUNITY_NAME, suffix);
        u32 r = EmitText(w, key, e->name, sizeof e->name);
        if (r != 0) {
            return r;
        }
        const char* word = "";
        if (FieldLength(e->name, sizeof e->name) != 0) {
            word = WordText(W_ACCESS, e->access);
            if (!word) {
                return ML_ERR_INVALID_DATA;
            }
        }
        CommunityKey(key, sizeof key, KW_COMMUNITY_ACCESS, suffix);
        r = Emit(w, key, word);
        if (r != 0) {
            return r;
        }
    }
}

// Serial families: the wildcard section and the port sections.
u32 WriteFamily(Writer& w, CfgRecord* rec, const CfgRecord* base, const Family& fam)
{
    auto writeBlock = [&](const char* header, std::size_t headerLength, const CFG_PORT_BLOCK& cur,
                          const CFG_PORT_BLOCK* old, const u8* order) -> u32 {
        BeginSection(w, header, headerLength);
        for (u8 i = 0; i < fam.count; ++i) {
            const Row& row = fam.rows[order ? order[i] : i];
            if ((row.flags & K_300) && !IsKind300(w.tx)) {
                continue;
            }
            u32 r = WriteRow(w, rec, base, row, reinterpret_cast<const u8*>(&cur), reinterpret_cast<const u8*>(old));
            if (r != 0) {
                return r;
            }
        }
        w.pending = nullptr;
        return 0;
    };
    char header[24];
    const char* wildcard = CfgKeyword(fam.wildcardKw);
    // "[Serial", the port number, then "]", ":IP]", ":IPX]" or ":AT]"
    const std::size_t prefix = Keywords().length[KW_SERIAL_PREFIX];
    std::memcpy(header, CfgKeyword(KW_SERIAL_PREFIX), prefix);
    std::strcpy(header + prefix + 1, fam.suffix);
    const std::size_t headerLength = prefix + 1 + std::strlen(fam.suffix);
    const std::size_t wildcardLength = Keywords().length[fam.wildcardKw];
    for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
        header[prefix] = static_cast<char>('0' + n);
        u32 r;
        if (!base) {
            r = n == 0 ? writeBlock(wildcard, wildcardLength, rec->data.port[0], nullptr, fam.wildcardOrder)
                       : writeBlock(header, headerLength, rec->data.port[n], &rec->data.port[0], nullptr);
        } else {
            r = n == 0 ? writeBlock(wildcard, wildcardLength, rec->data.port[n], &base->data.port[n], nullptr)
                       : writeBlock(header, headerLength, rec->data.port[n], &base->data.port[n], nullptr);
        }
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

// Room of the current chunk.
bool Fits(const TEXT_TRANSFER& tx, std::size_t n) { return tx.chunk && static_cast<std::size_t>(tx.fill) + n <= tx.chunkSize; }

// Flushes the chunk; an upload's next chunk starts with the section's header again (unless
// the header is still to come with the next line).
u32 FreshChunk(Writer& w)
{
    u32 r = CfgFlushChunk(w.tx, OBJECT_CONFIG);
    if (r != 0 || w.pending || w.tx.ToFile() || !w.tx.chunk) {
        return r;
    }
    std::size_t hl = std::strlen(w.tx.currentHeader);
    if (hl == 0 || !Fits(w.tx, hl + 2)) {
        return 0;
    }
    std::memcpy(w.tx.chunk + w.tx.fill, w.tx.currentHeader, hl);
    std::memcpy(w.tx.chunk + w.tx.fill + hl, "\r\n", 2);
    w.tx.fill = static_cast<u16>(w.tx.fill + hl + 2);
    return 0;
}

// A line that continues the logical line before it: it must stand in the same chunk, which
// the zone writer has made sure of; a chunk too small for it takes it in a piece of its own.
u32 EmitContinuation(Writer& w, const char* text)
{
    std::size_t n = std::strlen(text);
    if (Fits(w.tx, n + 2)) {
        std::memcpy(w.tx.chunk + w.tx.fill, text, n);
        std::memcpy(w.tx.chunk + w.tx.fill + n, "\r\n", 2);
        w.tx.fill = static_cast<u16>(w.tx.fill + n + 2);
        return 0;
    }
    u32 r = CfgFlushChunk(w.tx, OBJECT_CONFIG);
    if (r != 0) {
        return r;
    }
    char line[CfgQuotedSize(32) + 8];
    std::snprintf(line, sizeof line, "%s\r\n", text);
    return w.tx.sink ? w.tx.sink->Write(line, static_cast<u32>(n + 2), OBJECT_CONFIG) : 0;
}

// The zone list of [Ethernet:ETALK2]: "Zone=first, |", then one name a line, each line but
// the last of a logical line marked ", |". A logical line never crosses an upload chunk:
// when the next pair of lines would not fit, the line ends there and a new "Zone" key line
// carries on in a fresh chunk. Nothing is dropped.
u32 WriteZones(Writer& w)
{
    u32 r = CfgFlushChunk(w.tx, OBJECT_CONFIG);
    if (r != 0 || !w.tx.itemCallback) {
        return r;
    }
    if (!w.pending && !w.tx.ToFile()) {
        BeginSection(w, w.tx.currentHeader); // the fresh upload chunk names its section too
    }
    const char* zoneKey = CfgKeyword(KW_ZONE);
    char waiting[CfgQuotedSize(32) + 4] = "";
    bool have = false;
    bool waitingIsKey = false;
    auto lineLength = [](const char* q, bool isKey, bool marked) {
        return (isKey ? 5 : 0) + std::strlen(q) + (marked ? 3 : 0) + 2;
    };
    auto emitWaiting = [&](bool marked) -> u32 {
        char line[sizeof waiting + 4];
        std::snprintf(line, sizeof line, "%s%s", waiting, marked ? ", |" : "");
        have = false;
        return waitingIsKey ? Emit(w, zoneKey, line) : EmitContinuation(w, line);
    };
    for (;;) {
        VARIABLE_CONFIG_ITEM item{w.tx.documentKind, TAG_ZONE, nullptr, 0};
        u32 answer = w.tx.itemCallback(0, &item);
        if (answer == ML_END_OF_LIST) {
            break;
        }
        if (answer != 0) {
            return answer;
        }
        if (!w.tx.ToFile() && item.first) {
            if (have && (r = emitWaiting(false)) != 0) {
                return r;
            }
            if ((r = Emit(w, zoneKey, "")) != 0) {
                return r;
            }
        }
        const char* name = static_cast<const char*>(item.record);
        if (!name || name[0] == '\0') {
            continue;
        }
        if (std::strlen(name) > 32) {
            return ML_ERR_INVALID_DATA; // longer than any zone name the reader keeps
        }
        char quoted[sizeof waiting];
        int q = CfgQuoteValue(w.tx.quoting, name, ',', quoted, sizeof quoted);
        if (q < 0) {
            return ML_ERR_INVALID_DATA;
        }
        const char* text = q == 1 ? quoted : name;
        char forced[sizeof waiting];
        if (q == 0 && (name[0] == '[' || name[0] == ';')) {
            std::snprintf(forced, sizeof forced, "\"%s\"", name); // never read as a header
            text = forced;
        }
        if (!have) {
            std::snprintf(waiting, sizeof waiting, "%s", text);
            waitingIsKey = true;
            have = true;
            continue;
        }
        std::size_t need = lineLength(waiting, waitingIsKey, true) + lineLength(text, false, true);
        if (waitingIsKey && !Fits(w.tx, need) && w.tx.fill > 0) {
            if ((r = FreshChunk(w)) != 0) {
                return r;
            }
        }
        bool mark = Fits(w.tx, need) || (w.tx.ToFile() && !w.tx.chunk);
        if ((r = emitWaiting(mark)) != 0) {
            return r;
        }
        if (!mark && (r = FreshChunk(w)) != 0) {
            return r;
        }
        std::snprintf(waiting, sizeof waiting, "%s", text);
        waitingIsKey = !mark;
        have = true;
    }
    return have ? emitWaiting(false) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------

namespace {

// The quoting mode's line reader drops the blanks of a header line, so "[AppleTalk Aliases]"
// of a kind-300 document arrives as "[AppleTalkAliases]": a header whose text holds a blank
// is also recognised without its blanks.
bool EqualWithoutBlanks(const char* a, const char* b)
{
    for (;;) {
        while (*a == ' ' || *a == '\t') {
            ++a;
        }
        while (*b == ' ' || *b == '\t') {
            ++b;
        }
        if (*a == '\0' || *b == '\0') {
            return *a == *b;
        }
        if (UpperAscii(*a) != UpperAscii(*b)) {
            return false;
        }
        ++a;
        ++b;
    }
}

// "[SERIAL" then "*" or a port 1 to 8, then "]", ":IP]", ":IPX]" or ":AT]".
u16 SerialSectionId(const CFG_RECORD* record, const char* header, bool k300)
{
    char c = header[7];
    unsigned n;
    if (c == '*') {
        n = 0;
    } else if (c >= '1' && c <= '8') {
        n = static_cast<unsigned>(c - '0');
    } else {
        return 0;
    }
    for (const Family& f : kFamilies) {
        const char* a = header + 8;
        const char* b = f.suffix;
        while (*b != '\0' && kFold.c[static_cast<u8>(*a)] == kFold.c[static_cast<u8>(*b)]) {
            ++a;
            ++b;
        }
        if (*a != '\0' || *b != '\0') {
            continue; // strcasecmp(header + 8, f.suffix) != 0
        }
        if ((f.group == G_300 && !k300) || (f.group == G_300_ETHERNET && (!k300 || record->tokenRing))) {
            return 0;
        }
        return static_cast<u16>(f.id + n);
    }
    return 0;
}

} // namespace

const CFG_READER_STATE& CfgReaderState() { return g_reader; }

void CfgResetRecord(CfgRecord* record, u16 kind)
{
    record->data.documentKind = kind;
    record->data.portCount = 0;
    record->kept.clear();
    record->SyncKept();
    for (auto& p : record->data.port) {
        p.portNumber = 0;
    }
    g_reader = CFG_READER_STATE{};
    g_hint = RowHint{};
}

void CfgPrepareWrite(CFG_RECORD* r)
{
    r->bridgeEnabled = (r->netBeuiBridging || r->otherBridging) ? 1 : 0;
    r->dialInEndNodeFwd = r->endNode;
}

void CfgNormaliseRead(CFG_RECORD* r)
{
    if (r->bridgeEnabled == 0) {
        r->netBeuiBridging = 0;
        r->otherBridging = 0;
    }
    r->portCount = (r->portCount >= 1 && r->portCount <= 4) ? 4 : 8;
}

void CfgNormalise(CFG_RECORD* record, int afterRead)
{
    if (!record) {
        return;
    }
    if (afterRead) {
        CfgNormaliseRead(record);
    } else {
        CfgPrepareWrite(record);
    }
}

namespace {

const char* HeaderText(const HeaderId& h) { return h.kw ? CfgKeyword(h.kw) : CfgListKeyword(h.listKw); }

// The texts of the header table with their first two characters folded and whether they
// hold a blank, taken once.
struct HeaderTexts {
    static constexpr std::size_t kMax = 64;
    const char* text[kMax] = {};
    std::size_t length[kMax] = {};
    char lead[kMax][2] = {};
    bool blanks[kMax] = {};
    HeaderTexts()
    {
        for (std::size_t i = 0; i < kHeaderCount && i < kMax; ++i) {
            text[i] = HeaderText(kHeaders[i]);
            length[i] = std::strlen(text[i]);
            lead[i][0] = UpperAscii(text[i][0]);
            lead[i][1] = text[i][0] ? UpperAscii(text[i][1]) : '\0';
            blanks[i] = std::strchr(text[i], ' ') != nullptr;
        }
        // The entries grouped by their second folded character, each group in table order.
        const std::size_t count = kHeaderCount < kMax ? kHeaderCount : kMax;
        for (std::size_t i = 0; i < count; ++i) {
            ++start[static_cast<u8>(lead[i][1]) + 1];
        }
        for (std::size_t c = 1; c <= 256; ++c) {
            start[c] = static_cast<u8>(start[c] + start[c - 1]);
        }
        u8 next[256];
        std::memcpy(next, start, sizeof next);
        for (std::size_t i = 0; i < count; ++i) {
            order[next[static_cast<u8>(lead[i][1])]++] = static_cast<u8>(i);
        }
    }
    u8 start[257] = {}; // entries of group c: order[start[c]] .. order[start[c + 1] - 1]
    u8 order[kMax] = {};
};

} // namespace

u16 CfgSectionId(CFG_RECORD* record, const char* header)
{
    u16 kind = record->documentKind;
    if (kind < TEXT_KIND_CONFIG_200) {
        return 0;
    }
    bool k300 = kind == TEXT_KIND_CONFIG_300;
    // (A header shorter than 7 characters differs from "[SERIAL" at its NUL at the latest.)
    if (EqualFolded(header, "[SERIAL", 7) && header[7] != '\0') {
        return SerialSectionId(record, header, k300);
    }
    const std::size_t length = std::strlen(header);
    // The first two characters of the header other than blanks: a table text (whose first
    // two characters are not blanks) can equal the header, with or without its blanks, only
    // when they are its first two.
    char lead[2] = {};
    for (const char* p = header; *p && lead[1] == 0; ++p) {
        if (*p != ' ' && *p != '\t') {
            lead[lead[0] == 0 ? 0 : 1] = UpperAscii(*p);
        }
    }
    static const HeaderTexts texts;
    // Whether entry i of the table names this header.
    auto names = [&](std::size_t i) {
        const HeaderId& h = kHeaders[i];
        if (h.group == G_300 && !k300) {
            return false;
        }
        if (h.group == G_300_ETHERNET && (!k300 || record->tokenRing)) {
            return false;
        }
        const char* text;
        bool blanks;
        if (i < HeaderTexts::kMax) {
            if (texts.lead[i][0] != lead[0] || texts.lead[i][1] != lead[1]) {
                return false;
            }
            text = texts.text[i];
            blanks = texts.blanks[i];
            if (!blanks) {
                // Without blanks in the table text only a header of its length can equal it.
                return texts.length[i] == length &&
                       (std::memcmp(header, text, length) == 0 || EqualFolded(header, text, length));
            }
        } else {
            text = HeaderText(h);
            if (UpperAscii(text[0]) != lead[0] || UpperAscii(text[1]) != lead[1]) {
                return false;
            }
            blanks = std::strchr(text, ' ') != nullptr;
        }
        return strcasecmp(header, text) == 0 || (blanks && EqualWithoutBlanks(header, text));
    };
    auto found = [&](std::size_t i) {
        const HeaderId& h = kHeaders[i];
        if (h.id == CFG_SEC_TR_IPX_SNAP || h.id == CFG_SEC_TR_IPX_8022) {
            record->tokenRing = 1;
        }
        return h.id;
    };
    // Only entries whose first two characters are the header's can match: the group of its
    // second one, in table order, then the entries past the first kMax one by one.
    const u8 group = static_cast<u8>(lead[1]);
    for (std::size_t g = texts.start[group]; g < texts.start[group + 1]; ++g) {
        if (names(texts.order[g])) {
            return found(texts.order[g]);
        }
    }
    for (std::size_t i = HeaderTexts::kMax; i < kHeaderCount; ++i) {
        if (names(i)) {
            return found(i);
        }
    }
    return 0;
}

namespace {

// CfgDispatchKey with the key's length when its reader knows it (KEY_LENGTH_UNKNOWN otherwise).
u32 DispatchKey(TEXT_TRANSFER& tx, CfgRecord* rec, u16 section, const char* key, u32 keyLength, const char* value,
                const char* header)
{
    CFG_RECORD& r = rec->data;
    u8* base = reinterpret_cast<u8*>(&r);
    if (section >= CFG_SEC_SERIAL && section < CFG_SEC_SERIAL_AT + 1000) {
        unsigned n = section % 1000;
        // The families stand in the order of their ids, 1000 apart.
        const Family* fam = nullptr;
        const unsigned index = section / 1000u - 1u;
        if (index < sizeof kFamilies / sizeof kFamilies[0] && kFamilies[index].id == section - n) {
            fam = &kFamilies[index];
        } else {
            for (const Family& f : kFamilies) {
                if (f.id == section - n) {
                    fam = &f;
                }
            }
        }
        if (!fam || n >= CFG_PORT_BLOCKS) {
            return 0;
        }
        u32 result = ReadSerial(tx, rec, *fam, n, key, keyLength, value, header);
        if (n > r.portCount) {
            r.portCount = static_cast<u16>(n);
        }
        return result;
    }
    switch (section) {
    case CFG_SEC_ETHERNET_IP:
    case CFG_SEC_IPX_8023:
    case CFG_SEC_IPX_ETHERII:
    case CFG_SEC_IPX_SNAP:
    case CFG_SEC_IPX_8022:
        if (r.tokenRing) {
            return 0; // dropped on a Token-Ring router
        }
        if (section == CFG_SEC_ETHERNET_IP) {
            return ReadSection(tx, rec, kLanIpSection, base, key, keyLength, value, header);
        }
        return ReadSection(tx, rec, kFrameSection, reinterpret_cast<u8*>(&r.ipxFrame[section - CFG_SEC_IPX_8023]),
                           key, keyLength, value, header);
    case CFG_SEC_TR_IP:
    case CFG_SEC_TR_IPX_SNAP:
    case CFG_SEC_TR_IPX_8022:
        if (!r.tokenRing) {
            return 0;
        }
        if (section == CFG_SEC_TR_IP) {
            return ReadSection(tx, rec, kLanIpSection, base, key, keyLength, value, header);
        }
        return ReadSection(tx, rec, kFrameSection,
                           reinterpret_cast<u8*>(&r.ipxFrame[section == CFG_SEC_TR_IPX_SNAP ? CFG_FRAME_SNAP : CFG_FRAME_8022]),
                           key, keyLength, value, header);
    case CFG_SEC_SNMP:
        if (EqualFolded(key, CfgKeyword(KW_COMMUNITY), 9)) {
            return ReadCommunity(tx, rec, key, value);
        }
        return ReadSection(tx, rec, kSnmpSection, base, key, keyLength, value, header);
    case CFG_SEC_ALIASES:
        return CfgReadAliases(tx, key, value, header);
    case CFG_SEC_NBP_FILTERS:
        return CfgReadNbpFilters(tx, key, value, header);
    case CFG_SEC_ZONE_NAMES:
        return CfgReadZoneNames(tx, key, value, header);
    case CFG_SEC_ZONE_FILTERS:
        return CfgReadZoneFilters(tx, key, value, header);
    default:
        break;
    }
    const Section* s = RecordSection(section);
    if (!s) {
        return 0;
    }
    return ReadSection(tx, rec, *s, base, key, keyLength, value, header);
}

} // namespace

u32 CfgDispatchKey(TEXT_TRANSFER& tx, CfgRecord* rec, u16 section, const char* key, const char* value,
                   const char* header)
{
    return DispatchKey(tx, rec, section, key, KEY_LENGTH_UNKNOWN, value, header);
}

namespace {

u16 SectionIdThunk(const char* header);
CfgRecord* g_parseRecord = nullptr;
// The header of the recognised section being read, as the driver keeps it for its readers.
char g_sectionHeader[TEXT_HEADER_MAX + 1];

u16 SectionIdThunk(const char* header)
{
    u16 id = g_parseRecord ? CfgSectionId(&g_parseRecord->data, header) : 0;
    if (id != 0) {
        std::size_t n = strnlen(header, TEXT_HEADER_MAX);
        std::memcpy(g_sectionHeader, header, n);
        g_sectionHeader[n] = '\0';
    }
    return id;
}

u32 DispatchThunk(TEXT_TRANSFER& tx, void* record, u16 section, const char* key, const char* value, const char* header)
{
    return CfgDispatchKey(tx, static_cast<CfgRecord*>(record), section, key, value, header);
}

// A key line of a recognised section read where it stands, when the line reader and the
// field reader would give it unchanged: it starts with neither a blank nor '[', its logical
// line is one physical line of at most 511 characters, and in quoting mode it holds no blank,
// tab, double quote, backslash or '|' (nothing to drop, decode or join). The key is what
// stands before the first '=' (cut to 255 characters), the value the rest of the line. Any
// other line is left to the general readers.
u32 ReadLineInPlace(TEXT_TRANSFER& tx, void* record, u16 section, const char* t, u32 available, u32* consumed)
{
    if (!g_lineReaderInPlace || available == 0) {
        return TEXT_LINE_NOT_TAKEN;
    }
    const char c0 = t[0];
    if (c0 == ' ' || c0 == '\t' || c0 == '\r' || c0 == '\n' || c0 == '\0' || c0 == '[') {
        return TEXT_LINE_NOT_TAKEN;
    }
    const char* end = t + available;
    // The first '=' and the line end, each found 16 bytes a step.
    const char* eq = TextFindAny<'\r', '\0', '='>(t, end);
    const char* eol = (eq < end && *eq == '=') ? TextFindAny<'\r', '\0'>(eq + 1, end) : eq;
    const u32 length = static_cast<u32>(eol - t);
    if (length > 511 || (tx.quoting && TextFindAny<' ', '\t', '"', '\\', '|'>(t, eol) != eol)) {
        return TEXT_LINE_NOT_TAKEN;
    }
    if (eq > eol) {
        eq = eol;
    }
    const u32 keyLength = static_cast<u32>(eq - t);
    char key[TEXT_HEADER_MAX + 1];
    const u32 keyKept = keyLength < TEXT_HEADER_MAX ? keyLength : TEXT_HEADER_MAX;
    TextCopyShort(key, t, keyKept);
    key[keyKept] = '\0';
    const char* v = eq < eol ? eq + 1 : eol;
    char value[512];
    const u32 valueLength = static_cast<u32>(eol - v);
    TextCopyShort(value, v, valueLength);
    value[valueLength] = '\0';
    const char* p = eol;
    while (p < end && (*p == '\r' || *p == '\n' || *p == '\0')) {
        ++p;
    }
    *consumed = static_cast<u32>(p - t);
    return DispatchKey(tx, static_cast<CfgRecord*>(record), section, key, keyKept, value, g_sectionHeader);
}

} // namespace

bool cfgdoc::g_lineReaderInPlace = true;

u32 CfgTextParse(TEXT_TRANSFER& tx, CfgRecord* record)
{
    CfgResetRecord(record, tx.documentKind);
    TEXT_DOCUMENT_READER reader;
    reader.record = record;
    reader.kept = &record->kept;
    reader.sectionId = SectionIdThunk;
    reader.dispatchKey = DispatchThunk;
    reader.readLine = ReadLineInPlace;
    g_parseRecord = record;
    g_sectionHeader[0] = '\0';
    u32 r = TextParseDocument(tx, reader);
    g_parseRecord = nullptr;
    record->SyncKept();
    return r;
}

u32 CfgTextWrite(TEXT_TRANSFER& tx, CfgRecord* rec, const CfgRecord* base)
{
    Writer w{tx};
    const bool k300 = IsKind300(tx);
    const bool tr = rec->data.tokenRing != 0;
    u32 r = 0;
#define STEP(call)                                                                                                   \
    do {                                                                                                             \
        if ((r = (call)) != 0)                                                                                       \
            return r;                                                                                                \
    } while (0)
    // 1. [System], [TCP/IP]
    STEP(WriteRecordSection(w, rec, base, kSystemSection, KW_SYSTEM));
    STEP(WriteRecordSection(w, rec, base, kTcpIpSection, KW_TCPIP));
    // 2. [Netware], the frame sections, [DialIn:IPX], [Security]
    STEP(WriteRecordSection(w, rec, base, kNetwareSection, KW_NETWARE));
    if (!tr) {
        STEP(WriteFrame(w, rec, base, CFG_FRAME_8023, KW_ETH_IPX_8023));
        STEP(WriteFrame(w, rec, base, CFG_FRAME_ETHERII, KW_ETH_IPX_ETHERII));
    }
    STEP(WriteFrame(w, rec, base, CFG_FRAME_SNAP, tr ? KW_TR_IPX_SNAP : KW_ETH_IPX_SNAP));
    STEP(WriteFrame(w, rec, base, CFG_FRAME_8022, tr ? KW_TR_IPX_8022 : KW_ETH_IPX_8022));
    STEP(WriteRecordSection(w, rec, base, kDialInIpxSection, KW_DIALIN_IPX));
    STEP(WriteRecordSection(w, rec, base, kSecuritySection, KW_SECURITY));
    // 3. [SNMP] with its communities
    STEP(WriteRecordSection(w, rec, base, kSnmpSection, KW_SNMP));
    STEP(WriteCommunities(w, rec, base));
    // 4. serial port settings and IP families
    STEP(WriteFamily(w, rec, base, kFamilies[0]));
    STEP(WriteFamily(w, rec, base, kFamilies[1]));
    // 5. [Log], the LAN IP section
    STEP(WriteRecordSection(w, rec, base, kLogSection, KW_LOG));
    STEP(WriteRecordSection(w, rec, base, kLanIpSection, tr ? KW_TR_IP : KW_ETHERNET_IP));
    // 6. [Token_Ring:SR], [Bridge]
    STEP(WriteRecordSection(w, rec, base, kSourceRouteSection, KW_TR_SR));
    STEP(WriteRecordSection(w, rec, base, kBridgeSection, KW_BRIDGE));
    // 7. [DialIn], [DialOut], [LantoLan]
    STEP(WriteRecordSection(w, rec, base, kDialInSection, KW_DIALIN));
    STEP(WriteRecordSection(w, rec, base, kDialOutSection, KW_DIALOUT));
    if (k300) {
        STEP(WriteRecordSection(w, rec, base, kLanToLanSection, KW_LANTOLAN));
        // 8. serial IPX, [NetBEUI], [SecurID]
        STEP(WriteFamily(w, rec, base, kFamilies[2]));
        STEP(WriteRecordSection(w, rec, base, kNetBeuiSection, KW_NETBEUI));
        STEP(WriteRecordSection(w, rec, base, kSecurIdSection, KW_SECURID));
        if (!tr) {
            // 9. the AppleTalk sections
            STEP(WriteFamily(w, rec, base, kFamilies[3]));
            STEP(WriteRecordSection(w, rec, base, kEtalk2Section, KW_ETALK2));
            STEP(WriteZones(w));
            w.pending = nullptr;
            STEP(WriteRecordSection(w, rec, base, kMacIpSection, KW_MACIP_SECTION));
            STEP(CfgWriteAliases(tx));
            STEP(CfgWriteNbpFilters(tx, TAG_NBP_FILTER));
            STEP(CfgWriteZoneNames(tx, TAG_ZONE_NAME));
            STEP(CfgWriteZoneFilters(tx, TAG_ZONE_FILTER));
            STEP(WriteRecordSection(w, rec, base, kDialInAtSection, KW_DIALIN_AT));
            STEP(WriteRecordSection(w, rec, base, kLanToLanAtSection, KW_LANTOLAN_AT));
            STEP(WriteRecordSection(w, rec, base, kDialOutAtSection, KW_DIALOUT_AT));
            STEP(WriteRecordSection(w, rec, base, kAppleTalkSection, KW_APPLETALK));
        }
    }
#undef STEP
    return CfgFlushChunk(tx, OBJECT_CONFIG);
}

u32 CfgWriteSecurity(TEXT_TRANSFER& tx, const char* password)
{
    Writer w{tx};
    BeginSection(w, CfgKeyword(KW_SECURITY));
    u32 r = EmitText(w, CfgKeyword(KW_ADMIN_PASS), password ? password : "", TEXT_FIELD_MAX);
    return r != 0 ? r : CfgFlushChunk(tx, OBJECT_CONFIG);
}

// ---------------------------------------------------------------------------------------

u32 CfgReadDocument(const char* text, std::size_t length, u16 kind, CfgRecord* record, ML_RECORD_CALLBACK callback)
{
    if (length > 0xFFFFFFF0u) {
        return ML_ERR_TOO_LARGE;
    }
    ML_TASK task{};
    task.variant = kind;
    task.itemCallback = callback;
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    u32 r = TextSinkBegin(tx, &task, nullptr, TextKindQuoting(kind));
    if (r != 0) {
        return r;
    }
    r = StreamBufferLoad(&task, text, static_cast<u32>(length));
    if (r == 0) {
        r = CfgTextParse(tx, record);
        CfgNormaliseRead(&record->data);
    }
    TextSinkEnd(tx);
    MLFreeHuge(task.stream);
    return r;
}

u32 CfgWriteDocument(CfgRecord* record, const CfgRecord* baseline, u16 kind, TextSink* sink, u16 chunkSize,
                     ML_RECORD_CALLBACK callback)
{
    ML_TASK task{};
    task.variant = kind;
    task.itemCallback = callback;
    task.chunkSize = chunkSize;
    // The writer fills the chunk before it hands any of it on: no need to clear it first.
    task.request = chunkSize ? static_cast<u8*>(MLAllocHugeUncleared(chunkSize)) : nullptr;
    if (chunkSize && !task.request) {
        return ML_ERR_NO_MEMORY;
    }
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    u32 r = TextSinkBegin(tx, &task, sink, TextKindQuoting(kind));
    if (r == 0) {
        CfgPrepareWrite(&record->data);
        r = CfgTextWrite(tx, record, baseline);
        if (r == 0) {
            r = CfgWriteKept(tx, record->kept, OBJECT_CONFIG);
        }
        TextSinkEnd(tx);
    }
    MLFreeHuge(task.request);
    return r;
}
