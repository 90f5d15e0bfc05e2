// The configuration text document. Every section is a table of keys and value forms; one
// generic reader and one generic writer walk the tables, the same rows serve the four IPX
// frame blocks and the nine blocks of each serial family, and a few named hooks carry the
// rules that no form expresses (the bindery default type, the LLC SAP list, the trap host
// address, the AppleTalk network range, zone list and passwords, the community rows).
#include "msglib/docs/cfgdoc.h"
#include "msglib/docs/cfgdocshared.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "msglib/core/mlmem.h"
#include "msglib/docs/cfgdoctables.h"
#include "msglib/text/listsect.h"
#include "msglib/core/texthelpers.h"

using namespace cfgdoc;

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
        if (TextUpper(*a) != TextUpper(*b)) {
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
            lead[i][0] = TextUpper(text[i][0]);
            lead[i][1] = text[i][0] ? TextUpper(text[i][1]) : '\0';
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
            lead[lead[0] == 0 ? 0 : 1] = TextUpper(*p);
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
            if (TextUpper(text[0]) != lead[0] || TextUpper(text[1]) != lead[1]) {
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

u32 CfgDispatchKey(TEXT_TRANSFER& tx, CfgRecord* rec, u16 section, const char* key, const char* value,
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
        u32 result = ReadSerial(tx, rec, *fam, n, key, value, header);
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
            return ReadSection(tx, rec, kLanIpSection, base, key, value, header);
        }
        return ReadSection(tx, rec, kFrameSection, reinterpret_cast<u8*>(&r.ipxFrame[section - CFG_SEC_IPX_8023]),
                           key, value, header);
    case CFG_SEC_TR_IP:
    case CFG_SEC_TR_IPX_SNAP:
    case CFG_SEC_TR_IPX_8022:
        if (!r.tokenRing) {
            return 0;
        }
        if (section == CFG_SEC_TR_IP) {
            return ReadSection(tx, rec, kLanIpSection, base, key, value, header);
        }
        return ReadSection(tx, rec, kFrameSection,
                           reinterpret_cast<u8*>(&r.ipxFrame[section == CFG_SEC_TR_IPX_SNAP ? CFG_FRAME_SNAP : CFG_FRAME_8022]),
                           key, value, header);
    case CFG_SEC_SNMP:
        if (EqualFolded(key, CfgKeyword(KW_COMMUNITY), 9)) {
            return ReadCommunity(tx, rec, key, value);
        }
        return ReadSection(tx, rec, kSnmpSection, base, key, value, header);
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
    return ReadSection(tx, rec, *s, base, key, value, header);
}

namespace {

u16 SectionIdThunk(void* record, const char* header)
{
    return CfgSectionId(&static_cast<CfgRecord*>(record)->data, header);
}

u32 DispatchThunk(TEXT_TRANSFER& tx, void* record, u16 section, const char* key, const char* value, const char* header)
{
    return CfgDispatchKey(tx, static_cast<CfgRecord*>(record), section, key, value, header);
}

} // namespace

u32 CfgTextParse(TEXT_TRANSFER& tx, CfgRecord* record)
{
    CfgResetRecord(record, tx.documentKind);
    TEXT_DOCUMENT_READER reader;
    reader.record = record;
    reader.kept = &record->kept;
    reader.sectionId = SectionIdThunk;
    reader.dispatchKey = DispatchThunk;
    // A Token-Ring IPX header anywhere makes the record Token-Ring before the first key, so
    // the Ethernet and AppleTalk sections are read alike before and after it.
    reader.headersFirst = true;
    u32 r = TextParseDocument(tx, reader);
    record->SyncKept();
    return r;
}

namespace {

u32 ReadWhole(TEXT_TRANSFER& tx, void* record)
{
    auto* rec = static_cast<CfgRecord*>(record);
    u32 r = CfgTextParse(tx, rec);
    CfgNormaliseRead(&rec->data);
    return r;
}

struct CfgWrite {
    CfgRecord* record;
    const CfgRecord* baseline;
};

u32 WriteWhole(TEXT_TRANSFER& tx, void* document)
{
    const CfgWrite& w = *static_cast<CfgWrite*>(document);
    CfgPrepareWrite(&w.record->data);
    u32 r = CfgTextWrite(tx, w.record, w.baseline);
    return r != 0 ? r : CfgWriteKept(tx, w.record->kept, OBJECT_CONFIG);
}

} // namespace

u32 CfgReadDocument(const char* text, std::size_t length, u16 kind, CfgRecord* record, ML_RECORD_CALLBACK callback)
{
    return TextReadInMemory(text, length, kind, callback, ReadWhole, record);
}

u32 CfgWriteDocument(CfgRecord* record, const CfgRecord* baseline, u16 kind, TextSink* sink, u16 chunkSize,
                     ML_RECORD_CALLBACK callback)
{
    CfgWrite w{record, baseline};
    return TextWriteInMemory(kind, sink, chunkSize, callback, WriteWhole, &w);
}
