// The configuration document written: every section of the record in the write order, whole
// or as the changes against a baseline, and the writing hooks.
#include "msglib/docs/cfgdocshared.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "msglib/core/mlmem.h"
#include "msglib/text/listsect.h"

using namespace cfgdoc;

namespace {

// --- writing -----------------------------------------------------------------------------

struct Writer {
    // Shared with the helpers that bypass Emit, so its chunk and fill level stay common to them
    // all.
    TEXT_TRANSFER& tx;
    const char* pending = nullptr; // header to write with the section's first line
    char headerText[40] = {};
};

// The pending header is handed over with the line and then dropped, even when the write fails. A
// section's later lines therefore carry no header, and a section that emits no line leaves no
// header in the document.
u32 Emit(Writer& w, const char* key, const char* value)
{
    u32 r = CfgWriteLine(w.tx, key, value, w.pending, OBJECT_CONFIG);
    w.pending = nullptr;
    return r;
}

// A line whose key is keyword kw and whose value is length characters (at most 255).
u32 EmitKnown(Writer& w, u16 kw, const char* value, u32 length)
{
    // The copy supplies the terminator, because callers pass pieces of record fields that may fill
    // their whole width without one. The length is not checked here, so callers must keep it
    // within TEXT_FIELD_MAX.
    char text[TEXT_FIELD_MAX + 1];
    std::memcpy(text, value, length);
    text[length] = '\0';
    return Emit(w, CfgKeyword(kw), text);
}

// Nothing is written yet: the header is only copied and marked as pending. A header still pending
// from an earlier section is replaced, which is how an empty section vanishes. The copy also lets
// the caller reuse its buffer, as WriteFamily does for each port; a text of 40 characters or more
// is cut to 39.
void BeginSection(Writer& w, const char* header, std::size_t n)
{
    if (n >= sizeof w.headerText) {
        n = sizeof w.headerText - 1;
    }
    std::memmove(w.headerText, header, n);
    w.headerText[n] = '\0';
    w.pending = w.headerText;
}

void BeginSection(Writer& w, const char* header) { BeginSection(w, header, std::strlen(header)); }

// The length of a text field of at most width characters, or -1 when a CR or LF stands in
// it before its end.
long PlainFieldLength(const char* field, std::size_t width)
{
    // A field without a terminator counts as width characters long. With width 8, "ab" followed by
    // a zero gives 2 whatever stands after the zero, while "ab", LF, "cd" gives -1.
    const char* end = TextFindAny<'\0', '\r', '\n'>(field, field + width);
    if (end != field + width && *end != '\0') {
        return -1;
    }
    return static_cast<long>(end - field);
}

// Puts a text through the value quoting of the document (separator 0: a whole value).
u32 EmitText(Writer& w, const char* key, const char* text, std::size_t width, char separator = 0)
{
    // Works on a terminated copy, since the field may be full to its last character; the text is
    // cut at TEXT_FIELD_MAX.
    char plain[TEXT_FIELD_MAX + 1];
    std::size_t n = FieldLength(text, width < sizeof plain ? width : sizeof plain - 1);
    std::memcpy(plain, text, n);
    plain[n] = '\0';
    char quoted[CfgQuotedSize(TEXT_FIELD_MAX)];
    if (!w.tx.quoting && plain[0] == '"') {
        // Without quoting the reader passes over a leading double quote: one more goes first,
        // so that the text reads back as it is.
        quoted[0] = '"';
        // Copies n + 1 bytes to take the terminator along. The text "abc with its one leading
        // quote goes out as ""abc, and StoreRow drops the first quote again.
        std::memcpy(quoted + 1, plain, n + 1);
        return Emit(w, key, quoted);
    }
    // A negative result means the text could not be put into the buffer as a value, 1 means the
    // quoted form is the one to write, and otherwise the plain text stands as it is.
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
    // The short way is open only to texts that need no change. A leading double quote or a line
    // break sends the text through EmitText, which handles both.
    if (!w.tx.quoting && text[0] != '"') {
        long n = PlainFieldLength(text, width < TEXT_FIELD_MAX ? width : TEXT_FIELD_MAX);
        if (n >= 0) {
            return EmitKnown(w, kw, text, static_cast<u32>(n));
        }
    }
    return EmitText(w, CfgKeyword(kw), text, width);
}

// Decides whether a row goes into a document of changes. Both pointers are the start of a block of
// the same kind, since row.off is added to each.
bool RowDiffers(const Row& row, const u8* cur, const u8* base)
{
    const u8* a = cur + row.off;
    const u8* b = base + row.off;
    switch (row.form) {
    case F_TEXT:
        // A nonzero row.cmp narrows the comparison to that many characters, and K_CASE makes a
        // change of case alone count as a difference.
        return TextsDiffer(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                           row.cmp ? row.cmp : row.size, (row.flags & K_CASE) != 0);
    case F_USAGE:
        // Several usage rows can share one byte, so only this row's bits count. Going from 0x01 to
        // 0x05, a row with mask 0x04 differs and a row with mask 0x01 does not.
        return ((*a ^ *b) & row.aux) != 0;
    default:
        // The sizes 1, 2 and 4 give the same answer as the general memcmp, only with a length
        // fixed in the code.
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
    // Hooks come before the comparison because they decide for themselves what counts as a change,
    // often from more than one field.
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
        // Written as a signed 16-bit number, so a two-byte field holding 0xFFFF comes out as -1.
        // TextFormatDecimal fills value while the arguments are evaluated, before EmitKnown reads
        // it.
        return EmitKnown(w, key, value, TextFormatDecimal(static_cast<i16>(GetField(field, row.size)), value));
    case F_DEC8:
    case F_UDEC:
        // Written unsigned: the same 0xFFFF comes out as 65535 here.
        return EmitKnown(w, key, value, TextFormatDecimal(static_cast<long>(GetField(field, row.size)), value));
    case F_HEX32:
        CfgFormatHex32(GetField(field, row.size), value);
        // The fixed length relies on CfgFormatHex32 producing ten characters; value is not
        // initialised, so a shorter text would bring stray bytes into the line.
        return EmitKnown(w, key, value, 10);
    case F_RING: {
        // Zero is written as an empty value, other numbers in hexadecimal without padding: 5
        // becomes 0x5.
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
        // Keyword number 0 stands for "no such word" here, so an entry of a word table cannot use
        // it.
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
    // Only marks the header as pending; the first row that really writes a line brings it along.
    BeginSection(w, Keywords().text[headerKw], Keywords().length[headerKw]);
    // A whole document and a document of changes can have different row orders. The entries are
    // indexes into s.rows, so an order starting with 3 writes rows[3] first; without an order the
    // table's own sequence holds.
    const u8* order = old ? s.deltaOrder : s.wholeOrder;
    for (u8 i = 0; i < s.count; ++i) {
        const Row& row = s.rows[order ? order[i] : i];
        // FindRow passes over the same rows when reading, so a key that another document kind
        // would not recognise is not written into it.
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
    // A null base becomes a null old block, and that alone switches the row writers from changes
    // to the whole record.
    return WriteSection(w, rec, base, s, headerKw, reinterpret_cast<const u8*>(&rec->data),
                        base ? reinterpret_cast<const u8*>(&base->data) : nullptr);
}

u32 WriteFrame(Writer& w, CfgRecord* rec, const CfgRecord* base, unsigned frame, u16 headerKw)
{
    // Row offsets count from the start of a frame block, not of the record, so one row table
    // serves every frame type. The baseline must be the same frame of the other record.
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
            // The flag wins over the text. With the flag clear, a remembered "Bindery" in any case
            // falls back to "internal", while another remembered text is written as it was read.
            if (r.binderyDefault) {
                text = "bindery";
            } else if (r.defaultTypeText[0] != '\0' &&
                       strncasecmp(r.defaultTypeText, "bindery", sizeof r.defaultTypeText) != 0) {
                text = r.defaultTypeText;
            }
            return EmitText(w, key, text, sizeof r.defaultTypeText);
        }
        // In a document of changes the flag alone decides, and the line is one of the two fixed
        // words.
        if (r.binderyDefault == b->binderyDefault) {
            return 0;
        }
        return Emit(w, key, r.binderyDefault ? "bindery" : "internal");
    case H_LLCSAP: {
        // Changes to the two protocol flags are written only while bridging is enabled.
        if (b && !(r.bridgeEnabled && (r.netBeuiBridging != b->netBeuiBridging || r.otherBridging != b->otherBridging))) {
            return 0;
        }
        static const char other[] = "0x00,0x02,0x04,0x05,0x08,0xE4,0xF4,0xF5";
        char value[64] = "";
        if (r.bridgeEnabled) {
            if (r.netBeuiBridging) {
                // With both flags set the value is 0xF0 followed by the eight other codes, 44
                // characters in all, which fits the buffer. With bridging off or both flags clear
                // the value stays empty; on reading, an empty list leaves otherBridging cleared.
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
        // Fills in the trap socket for an IPX address that has none, as ReadHook does. This
        // changes the caller's record, not just the text written, which is why rec is not const.
        if (r.trapHostType == 2 && r.trapHostAddress[10] == 0 && r.trapHostAddress[11] == 0) {
            MLPutBE16(r.trapHostAddress + 10, ML_SOCKET_TRAP);
        }
        if (b) {
            // An IPv4 address takes the first 4 bytes. For the other types the first 10 are
            // compared, network and node in the IPX case, so the socket in bytes 10 and 11 does
            // not count as a change.
            std::size_t n = r.trapHostType == 1 ? 4 : 10;
            if (std::memcmp(r.trapHostAddress, b->trapHostAddress, n) == 0) {
                return 0;
            }
        }
        char value[48] = "";
        // A host type that is neither 1 nor 2 gets an empty value.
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
            // The range is also written when it did not change but has just come into force:
            // netLocked going from 0 to 1 with endNode clear repeats the same numbers.
            bool relock = r.netLocked && !r.endNode && (r.netLocked != b->netLocked || r.endNode != b->endNode);
            if (!changed && !relock) {
                return 0;
            }
        }
        char value[16];
        // The longest result, 65535-65535, needs 12 bytes with its terminator.
        std::snprintf(value, sizeof value, "%hu-%hu", r.netRangeStart, r.netRangeEnd);
        return Emit(w, key, value);
    }
    case H_ZONE:
        return 0; // the zone list follows the section (WriteZones)
    case H_ATPASSWORD: {
        const char* plain = reinterpret_cast<const char*>(cur + row.off);
        if (old) {
            // Compares the plain texts, case included. The scrambled forms could not be compared,
            // since a fresh seed makes them differ even for the same password.
            if (!TextsDiffer(plain, reinterpret_cast<const char*>(old + row.off), row.size, true)) {
                return 0;
            }
        } else if (plain[0] == '\0') {
            // A whole document leaves an empty password out. A document of changes does write it
            // when the baseline had one, so that the password can be cleared.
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
    // Cuts the key to size - 1 characters and terminates it. The size must be at least 1, or the
    // subtraction would wrap around.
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
            // The first row has no number and the others count from 2, so index 1 is written with
            // the suffix 2. ReadCommunity undoes this by taking 1 off a number above 1.
            if (i == 0) {
                suffix[0] = '\0';
            } else {
                TextFormatDecimal(static_cast<long>(i + 1), suffix);
            }
            // Name and access are compared separately, so a document of changes may carry just one
            // of the pair.
            if (!old || TextsDiffer(row.name, old->name, sizeof row.name, true)) {
                CommunityKey(key, sizeof key, KW_COMMUNITY_NAME, suffix);
                char name[sizeof row.name];
                // The local copy ends the name within its width, giving up the last character of a
                // field that is completely full.
                CfgSetText(name, sizeof name, row.name);
                u32 r = EmitText(w, key, name, sizeof name);
                if (r != 0) {
                    return r;
                }
            }
            if (!old || row.access != old->access) {
                // An access value without a word ends the whole write with an error instead of
                // leaving the line out.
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
    // The kind-300 list lives with the caller, not in the record, so the baseline plays no part
    // and a missing callback simply means no entries.
    if (!w.tx.itemCallback) {
        return 0;
    }
    // The callback is asked until it answers ML_END_OF_LIST. Another nonzero answer stops the
    // write and is returned as it is; a zero answer without a record is passed over, so the
    // callback must reach its end in time.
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
        // Unlike the kind-200 rows, the entry's number is written unshifted, matching the reader,
        // which hands the number of the key to the callback unchanged.
        if (e->row == 0) {
            suffix[0] = '\0';
        } else {
            TextFormatDecimal(static_cast<long>(e->row), suffix);
        }
        CommunityKey(key, sizeof key, KW_COMMUNITY_NAME, suffix);
        u32 r = EmitText(w, key, e->name, sizeof e->name);
        if (r != 0) {
            return r;
        }
        // An entry without a name gets an empty access value, and its access number is then not
        // checked against the word table.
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
        // The lambda writes one section: all its rows when old is null, otherwise only the rows
        // that differ from old.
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
        // Forgets the header of a block that wrote nothing, so it cannot end up before a line of
        // another section.
        w.pending = nullptr;
        return 0;
    };
    char header[24];
    const char* wildcard = CfgKeyword(fam.wildcardKw);
    // "[Serial", the port number, then "]", ":IP]", ":IPX]" or ":AT]"
    const std::size_t prefix = Keywords().length[KW_SERIAL_PREFIX];
    std::memcpy(header, CfgKeyword(KW_SERIAL_PREFIX), prefix);
    // Leaves a gap of one character after the prefix, which the loop fills with the port number.
    // One digit is all there is room for, so port numbers must stay below 10.
    std::strcpy(header + prefix + 1, fam.suffix);
    const std::size_t headerLength = prefix + 1 + std::strlen(fam.suffix);
    const std::size_t wildcardLength = Keywords().length[fam.wildcardKw];
    for (unsigned n = 0; n < CFG_PORT_BLOCKS; ++n) {
        header[prefix] = static_cast<char>('0' + n);
        u32 r;
        // In a whole document block 0 is written completely as the wildcard, and each port section
        // holds only what differs from block 0. If block 0 has rate 2 and only port 3 has another
        // rate, [Serial3] alone repeats that key. Reading works the same way: the wildcard reaches
        // every block that a port line has not set.
        if (!base) {
            r = n == 0 ? writeBlock(wildcard, wildcardLength, rec->data.port[0], nullptr, fam.wildcardOrder)
                       : writeBlock(header, headerLength, rec->data.port[n], &rec->data.port[0], nullptr);
        } else {
            // Against a baseline, each block is compared with the block of the same number, not
            // with block 0.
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
    // No header is repeated after an error, in a file, without a chunk, or while one is pending;
    // in the last case it would appear twice.
    if (r != 0 || w.pending || w.tx.ToFile() || !w.tx.chunk) {
        return r;
    }
    // If there is no current header, or it does not fit even now, the chunk stays without one and
    // this still counts as success.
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
    // The 2 is the CR LF. This writes past CfgWriteLine because a continuation has no key of its
    // own.
    if (Fits(w.tx, n + 2)) {
        std::memcpy(w.tx.chunk + w.tx.fill, text, n);
        std::memcpy(w.tx.chunk + w.tx.fill + n, "\r\n", 2);
        w.tx.fill = static_cast<u16>(w.tx.fill + n + 2);
        return 0;
    }
    // What the chunk already holds must go out first, or this line would overtake it.
    u32 r = CfgFlushChunk(w.tx, OBJECT_CONFIG);
    if (r != 0) {
        return r;
    }
    // The 8 spare bytes hold the ", |" mark, the CR LF and the terminator. Without a sink the line
    // is dropped and success is returned.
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
    // Starts the list on an empty chunk, so the fit tests below have its full room to work with.
    // The flush happens even when there is no callback and therefore no zone to write.
    u32 r = CfgFlushChunk(w.tx, OBJECT_CONFIG);
    if (r != 0 || !w.tx.itemCallback) {
        return r;
    }
    if (!w.pending && !w.tx.ToFile()) {
        BeginSection(w, w.tx.currentHeader); // the fresh upload chunk names its section too
    }
    const char* zoneKey = CfgKeyword(KW_ZONE);
    // One name is always held back: only when the next one arrives is it known whether this line
    // needs the continuation mark. have says that a name is waiting, waitingIsKey that it opens a
    // logical line and takes the "Zone" key.
    char waiting[CfgQuotedSize(32) + 4] = "";
    bool have = false;
    bool waitingIsKey = false;
    auto lineLength = [](const char* q, bool isKey, bool marked) {
        // Counts "Zone=" as 5, the mark ", |" as 3 and the CR LF as 2. A marked key line for the
        // name Sales thus takes 5 + 5 + 3 + 2 = 15 bytes.
        return (isKey ? 5 : 0) + std::strlen(q) + (marked ? 3 : 0) + 2;
    };
    auto emitWaiting = [&](bool marked) -> u32 {
        char line[sizeof waiting + 4];
        std::snprintf(line, sizeof line, "%s%s", waiting, marked ? ", |" : "");
        have = false;
        // A key line goes through Emit and so brings a pending header with it; a continuation goes
        // straight into the chunk.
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
        // In an upload, an item flagged as first is preceded by an empty "Zone" line, from which
        // ReadZones takes no names. The waiting name is finished unmarked before it, since the new
        // key line ends its logical line. This stands before the empty-name test, so the flag
        // counts even on an item without a name.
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
        // The comma is passed as the separator because ReadZones splits the value at commas, and a
        // comma inside a name must not divide it.
        int q = CfgQuoteValue(w.tx.quoting, name, ',', quoted, sizeof quoted);
        if (q < 0) {
            return ML_ERR_INVALID_DATA;
        }
        const char* text = q == 1 ? quoted : name;
        char forced[sizeof waiting];
        // A continuation line begins with the name itself, so [Sales is written as "[Sales" with
        // quotes around it, even though the quoting left it alone.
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
        // The next name is counted as marked too, as a third may follow it. With Sales waiting as
        // a key line and Lab next, that is 15 + 8 = 23 bytes.
        std::size_t need = lineLength(waiting, waitingIsKey, true) + lineLength(text, false, true);
        // Only a name that opens a logical line may move to a new chunk; flushing before a
        // continuation would tear it from the line it belongs to. The test on fill avoids flushing
        // an empty chunk.
        if (waitingIsKey && !Fits(w.tx, need) && w.tx.fill > 0) {
            if ((r = FreshChunk(w)) != 0) {
                return r;
            }
        }
        // The mark promises that the next line follows in the same chunk, so it is given only when
        // both fit, or when a file is written without chunks.
        bool mark = Fits(w.tx, need) || (w.tx.ToFile() && !w.tx.chunk);
        if ((r = emitWaiting(mark)) != 0) {
            return r;
        }
        // Without the mark the logical line has ended, so the next name can begin in a fresh
        // chunk.
        if (!mark && (r = FreshChunk(w)) != 0) {
            return r;
        }
        std::snprintf(waiting, sizeof waiting, "%s", text);
        // An unmarked line makes the new name open a logical line with its own key; a marked one
        // makes it a continuation.
        waitingIsKey = !mark;
        have = true;
    }
    // The last name goes out unmarked, which closes the logical line.
    return have ? emitWaiting(false) : 0;
}

} // namespace

// Writes the whole record when base is null, otherwise only the differences from base. The first
// step that returns a nonzero code ends the write with that code; lines already flushed are not
// taken back, and the final flush is skipped. The record must be writable because the trap address
// hook may fill in a socket.
u32 CfgTextWrite(TEXT_TRANSFER& tx, CfgRecord* rec, const CfgRecord* base)
{
    Writer w{tx};
    const bool k300 = IsKind300(tx);
    const bool tr = rec->data.tokenRing != 0;
    u32 r = 0;
// Every step goes through the local r. The do/while form makes the macro a single statement, so it
// can also stand under an if.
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
    // The 802.3 and Ethernet II frames exist only in an Ethernet document; the SNAP and 802.2
    // frames below are in both, under the header of the LAN type.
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
    // Must come straight after the [SNMP] section. If no row was written there, the header is
    // still pending and goes out with the first community line.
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
    // The sections from here on belong to kind-300 documents, and the AppleTalk ones among them
    // only to Ethernet.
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
            // Continues the section written just before it and relies on that section's header,
            // either still pending or current in tx, so nothing may come between the two.
            STEP(WriteZones(w));
            // With no changed row and no zone, the header is still pending here and is given up.
            w.pending = nullptr;
            STEP(WriteRecordSection(w, rec, base, kMacIpSection, KW_MACIP_SECTION));
            // These four writers take tx, not the Writer, so a header left pending by an empty
            // section above does not reach them, and the next section replaces it.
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
    // Sends what is left in the chunk; without this the last lines would stay there.
    return CfgFlushChunk(tx, OBJECT_CONFIG);
}

// Produces a document of one section with the administrator password as its only line. A null
// password is written as an empty value, not left out, and the chunk is flushed only if the line
// was accepted.
u32 CfgWriteSecurity(TEXT_TRANSFER& tx, const char* password)
{
    Writer w{tx};
    BeginSection(w, CfgKeyword(KW_SECURITY));
    u32 r = EmitText(w, CfgKeyword(KW_ADMIN_PASS), password ? password : "", TEXT_FIELD_MAX);
    return r != 0 ? r : CfgFlushChunk(tx, OBJECT_CONFIG);
}

// ---------------------------------------------------------------------------------------
