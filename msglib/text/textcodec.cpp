// The text codec: transfer context, retained text, lexical layer, value forms, line
// emitter and parse driver.
#include "msglib/text/textcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msglib/core/mlmem.h"
#include "msglib/text/texthelpers.h"

namespace {

bool IsBlank(u8 c) { return c == ' ' || c == '\t'; }
bool IsDigit(u8 c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Value of a digit or letter in bases up to 36; -1 for anything else.
int AlnumValue(u8 c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return -1;
}

int HexValue(u8 c)
{
    int v = AlnumValue(c);
    return v < 16 ? v : -1;
}

bool StartsNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (Upper(*text) != Upper(*prefix)) {
            return false;
        }
    }
    return true;
}

// Leading decimal digits (none gives 0), wrapping like the 32-bit accumulator it is.
u32 LeadingDecimal(const char* p)
{
    u32 v = 0;
    while (IsDigit(static_cast<u8>(*p))) {
        v = v * 10u + static_cast<u32>(*p++ - '0');
    }
    return v;
}

void CopyCut(char* out, const char* in, std::size_t max)
{
    std::size_t n = std::strlen(in);
    if (n > max) {
        n = max;
    }
    std::memcpy(out, in, n);
    out[n] = 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// KeptText

KeptText::~KeptText() { clear(); }

void KeptText::clear()
{
    MLFree(text_);
    text_ = nullptr;
    length_ = 0;
    size_ = 0;
}

u32 KeptText::Assign(const KeptText& other)
{
    if (this == &other) {
        return 0;
    }
    if (!other.text_ || other.length_ == 0) {
        clear();
        return 0;
    }
    auto* block = static_cast<char*>(MLAllocFixed(other.size_));
    if (!block) {
        return ML_ERR_NO_MEMORY;
    }
    std::memcpy(block, other.text_, other.length_);
    clear();
    text_ = block;
    length_ = other.length_;
    size_ = other.size_;
    return 0;
}

u32 KeptText::AssignText(const char* text, u16 length)
{
    if (length == 0) {
        clear();
        return 0;
    }
    u32 size = (static_cast<u32>(length) + 1 + kStep - 1) / kStep * kStep;
    if (size > kLimit) {
        return ML_ERR_INVALID_DATA;
    }
    auto* block = static_cast<char*>(MLAllocFixed(static_cast<u16>(size)));
    if (!block) {
        return ML_ERR_NO_MEMORY;
    }
    std::memcpy(block, text, length);
    clear();
    text_ = block;
    length_ = length;
    size_ = static_cast<u16>(size);
    return 0;
}

KeptText::KeptText(const KeptText& other)
{
    if (Assign(other) != 0) {
        throw std::bad_alloc();
    }
}

KeptText& KeptText::operator=(const KeptText& other)
{
    if (Assign(other) != 0) {
        throw std::bad_alloc();
    }
    return *this;
}

KeptText::KeptText(KeptText&& other) noexcept : text_(other.text_), length_(other.length_), size_(other.size_)
{
    other.text_ = nullptr;
    other.length_ = other.size_ = 0;
}

KeptText& KeptText::operator=(KeptText&& other) noexcept
{
    if (this != &other) {
        clear();
        text_ = other.text_;
        length_ = other.length_;
        size_ = other.size_;
        other.text_ = nullptr;
        other.length_ = other.size_ = 0;
    }
    return *this;
}

bool KeptText::Append(const char* bytes, u16 count)
{
    if (!text_) {
        text_ = static_cast<char*>(MLAllocFixed(kStep));
        if (!text_) {
            return false;
        }
        size_ = kStep;
        length_ = 0;
    }
    if (static_cast<u32>(length_) + count + 1 > size_) {
        u32 grown = static_cast<u32>(size_) + kStep;
        if (grown > kLimit || static_cast<u32>(length_) + count + 1 > grown) {
            return false;
        }
        void* block = text_;
        if (MLRealloc(&block, static_cast<u16>(grown)) != 0) {
            return false;
        }
        text_ = static_cast<char*>(block);
        size_ = static_cast<u16>(grown);
    }
    std::memcpy(text_ + length_, bytes, count);
    length_ = static_cast<u16>(length_ + count);
    text_[length_] = 0;
    return true;
}

bool operator==(const KeptText& a, const KeptText& b)
{
    return a.length_ == b.length_ && (a.length_ == 0 || std::memcmp(a.text_, b.text_, a.length_) == 0);
}

// ---------------------------------------------------------------------------------------
// Transfer context

bool TextKindQuoting(u16 kind) { return kind != TEXT_KIND_USERS_3 && kind != TEXT_KIND_CONFIG_200; }

TEXT_TRANSFER& TextCurrentTransfer()
{
    static TEXT_TRANSFER transfer;
    return transfer;
}

u32 TextSinkBegin(TEXT_TRANSFER& tx, ML_TASK* task, TextSink* sink, bool quoting)
{
    if (tx.active) {
        return ML_ERR_ILLEGAL_CALL;
    }
    TextSinkEnd(tx);
    tx.active = true;
    tx.task = task;
    tx.sink = sink;
    tx.quoting = quoting;
    if (task) {
        tx.itemCallback = task->itemCallback;
        tx.documentKind = task->variant;
        tx.chunk = task->request;
        tx.chunkSize = task->request ? task->chunkSize : 0;
    }
    return 0;
}

void TextSinkEnd(TEXT_TRANSFER& tx) { tx = TEXT_TRANSFER{}; }

u32 TextSinkWrite(TEXT_TRANSFER& tx, const char* text, u32 length, u16 objectKind)
{
    return tx.sink ? tx.sink->Write(text, length, objectKind) : 0;
}

u32 TextSinkDeleteSection(TEXT_TRANSFER& tx, const char* name)
{
    return tx.sink ? tx.sink->DeleteSection(name) : 0;
}

u32 TextSinkDeleteObject(TEXT_TRANSFER& tx, const char* name)
{
    return tx.sink ? tx.sink->DeleteObject(name) : 0;
}

// ---------------------------------------------------------------------------------------
// Lexical layer

namespace {

// Byte classes of the line reader: 1 ends a physical line (CR, NUL), 2 matters only in
// quoting mode (blank, tab, double quote, backslash), 3 is '|'.
struct LineClasses {
    u8 c[256] = {};
    constexpr LineClasses()
    {
        c[static_cast<u8>('\r')] = 1;
        c[0] = 1;
        c[static_cast<u8>(' ')] = 2;
        c[static_cast<u8>('\t')] = 2;
        c[static_cast<u8>('"')] = 2;
        c[static_cast<u8>('\\')] = 2;
        c[static_cast<u8>('|')] = 3;
    }
};
constexpr LineClasses kLineClass;

// End of the run of ordinary bytes of t[0..length) that starts at i: the first byte of a
// class other than 0 (the bytes listed here are those of kLineClass), in plain mode the
// first that ends a line.
u32 RunEnd(bool quoting, const u8* t, u32 i, u32 length)
{
    const char* from = reinterpret_cast<const char*>(t) + i;
    const char* end = reinterpret_cast<const char*>(t) + length;
    const char* stop = quoting ? TextFindAny<'\r', '\0', ' ', '\t', '"', '\\', '|'>(from, end)
                               : TextFindAny<'\r', '\0'>(from, end);
    return static_cast<u32>(stop - reinterpret_cast<const char*>(t));
}

} // namespace

u16 CfgNextLine(bool quoting, const u8* t, u32 length, u32* consumed, char* buffer, u32* size)
{
    u32 capacity = buffer ? *size : 0;
    u32 i = 0;
    while (i < length && (IsBlank(t[i]) || t[i] == '\r' || t[i] == '\n' || t[i] == 0)) {
        ++i;
    }
    u32 out = 0;
    bool inQuotes = false;
    for (;;) {
        u32 physicalStart = i;
        u32 pipeOut = 0xFFFFFFFFu;
        bool escaped = false;
        while (i < length) {
            // A run of ordinary bytes is copied in one piece. In plain mode only the bytes
            // that end a line break a run; the others are copied the same either way.
            u32 run = RunEnd(quoting, t, i, length);
            if (run > i) {
                u32 n = run - i;
                if (buffer) {
                    if (out + n >= capacity) {
                        return CFG_LINE_TOO_LONG;
                    }
                    std::memcpy(buffer + out, t + i, n);
                }
                out += n;
                i = run;
                escaped = false;
                if (i >= length) {
                    break;
                }
            }
            u8 c = t[i];
            u8 cls = kLineClass.c[c];
            if (cls == 1) {
                break;
            }
            ++i;
            if (quoting && cls == 2) {
                if (escaped) {
                    escaped = false;
                } else if (c == '\\') {
                    escaped = true;
                } else if (c == '"') {
                    inQuotes = !inQuotes;
                } else if (!inQuotes) {
                    continue; // a blank or tab outside quotes is dropped
                }
            } else {
                escaped = false;
            }
            if (buffer) {
                if (out + 1 >= capacity) {
                    return CFG_LINE_TOO_LONG;
                }
                buffer[out] = static_cast<char>(c);
            }
            if (c == '|') {
                pipeOut = out;
            }
            ++out;
        }
        if (!quoting || i == physicalStart) {
            break;
        }
        // Continuation: the last character other than blanks and tabs is '|' (the first
        // character of the physical line is never examined).
        u32 k = i - 1;
        while (k > physicalStart && IsBlank(t[k])) {
            --k;
        }
        if (k == physicalStart || t[k] != '|' || pipeOut == 0xFFFFFFFFu) {
            break;
        }
        out = pipeOut;
        while (i < length && (t[i] == '\r' || t[i] == '\n')) {
            ++i;
        }
    }
    if (buffer) {
        if (out + 1 > capacity) {
            return CFG_LINE_TOO_LONG;
        }
        buffer[out] = 0;
        *size = out;
    } else if (size) {
        *size = out;
    }
    while (i < length && (t[i] == '\r' || t[i] == '\n' || t[i] == 0)) {
        ++i;
    }
    if (consumed) {
        *consumed = i;
    }
    return i >= length ? CFG_LINE_LAST : CFG_LINE_OK;
}

u8 CfgDecodeEscape(const char** pos, const char* end)
{
    const char* p = *pos;
    if (end - p >= 4 && IsDigit(static_cast<u8>(p[1])) && IsDigit(static_cast<u8>(p[2])) &&
        IsDigit(static_cast<u8>(p[3]))) {
        unsigned v = 0;
        for (int k = 1; k <= 3 && p[k] < '8'; ++k) {
            v = v * 8 + static_cast<unsigned>(p[k] - '0');
        }
        *pos = p + 4;
        return static_cast<u8>(v);
    }
    if (end - p >= 2) {
        *pos = p + 2;
        return static_cast<u8>(p[1]);
    }
    *pos = p + 1;
    return '\\';
}

bool CfgEncodeEscape(u8 byte, char* out)
{
    if (byte >= 0x80 || byte == '\r' || byte == '\n') {
        std::snprintf(out, 5, "\\%03o", static_cast<unsigned>(byte));
        return true;
    }
    if (byte == '"' || byte == '\\') {
        out[0] = '\\';
        out[1] = static_cast<char>(byte);
        out[2] = 0;
        return true;
    }
    return false;
}

namespace {
// Byte classes of the field reader, as bits.
enum : u8 {
    FIELD_ENDS = 1,    // CR and NUL end a field
    FIELD_QUOTING = 2, // '"' and '\\' in quoting mode
};
struct FieldClasses {
    u8 c[256] = {};
    constexpr FieldClasses()
    {
        c[static_cast<u8>('\r')] = c[0] = FIELD_ENDS;
        c[static_cast<u8>('"')] = c[static_cast<u8>('\\')] = FIELD_QUOTING;
    }
};
constexpr FieldClasses kFieldClass;

// The end of the run of ordinary characters of [p, end) for the field reader: the first CR,
// NUL, separator and, in quoting mode, double quote or backslash. The separators of the key
// line and of whole fields are looked for 16 bytes a step.
const char* FieldRunEnd(bool quoting, char separator, const char* p, const char* end)
{
    if (separator == '=') {
        return quoting ? TextFindAny<'\r', '\0', '=', '"', '\\'>(p, end) : TextFindAny<'\r', '\0', '='>(p, end);
    }
    if (separator == 0) {
        return quoting ? TextFindAny<'\r', '\0', '"', '\\'>(p, end) : TextFindAny<'\r', '\0'>(p, end);
    }
    const u8 stops = quoting ? FIELD_ENDS | FIELD_QUOTING : FIELD_ENDS;
    while (p < end && !(kFieldClass.c[static_cast<u8>(*p)] & stops) && *p != separator) {
        ++p;
    }
    return p;
}
} // namespace

u32 CfgTokenize(bool quoting, const char* text, u32 length, char separator, char* field, u32* size)
{
    u32 max = *size;
    u32 n = 0;
    u32 i = 0;
    bool inQuotes = false;
    while (i < length) {
        // A run of ordinary characters in one piece.
        u32 run = static_cast<u32>(FieldRunEnd(quoting, separator, text + i, text + length) - text);
        if (run > i) {
            u32 take = run - i;
            if (take > max - n) {
                take = max - n;
            }
            std::memcpy(field + n, text + i, take);
            n += take;
            i = run;
            if (i >= length) {
                break;
            }
        }
        char c = text[i];
        if (c == '\r' || c == 0) {
            break;
        }
        if (quoting) {
            if (c == '"') {
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            if (c == '\\') {
                const char* p = text + i;
                u8 b = CfgDecodeEscape(&p, text + length);
                if (n < max) {
                    field[n++] = static_cast<char>(b);
                }
                i = static_cast<u32>(p - text);
                continue;
            }
        }
        ++i;
        if (c == separator && !inQuotes) {
            break;
        }
        if (n < max) {
            field[n++] = c; // a separator inside quotes
        }
    }
    field[n] = 0;
    *size = n;
    return i;
}

namespace {
// Bytes that CfgQuoteValue looks at: 1 needs an escape, 2 starts quoting.
struct QuoteClasses {
    u8 c[256] = {};
    constexpr QuoteClasses()
    {
        for (int b = 0x80; b < 256; ++b) {
            c[b] = 1;
        }
        c[static_cast<u8>('\r')] = c[static_cast<u8>('\n')] = c[static_cast<u8>('"')] = c[static_cast<u8>('\\')] = 1;
        c[static_cast<u8>(' ')] = c[static_cast<u8>('\t')] = c[static_cast<u8>('|')] = 2;
    }
};
constexpr QuoteClasses kQuoteClass;
} // namespace

int CfgQuoteValue(bool quoting, const char* value, char separator, char* out, std::size_t capacity)
{
    if (!quoting || !value) {
        return 0;
    }
    {
        const u8* p = reinterpret_cast<const u8*>(value);
        while (*p && kQuoteClass.c[*p] == 0 && (!separator || *p != static_cast<u8>(separator))) {
            ++p;
        }
        if (*p == 0) {
            return 0; // nothing to change
        }
    }
    bool escape = false;
    bool quote = false;
    std::size_t need = 1;
    char esc[8];
    for (const char* p = value; *p; ++p) {
        u8 c = static_cast<u8>(*p);
        if (CfgEncodeEscape(c, esc)) {
            escape = true;
            need += std::strlen(esc);
        } else {
            need += 1;
            if ((separator && c == static_cast<u8>(separator)) || IsBlank(c) || c == '|') {
                quote = true;
            }
        }
    }
    if (!escape && !quote) {
        return 0;
    }
    if (quote) {
        need += 2;
    }
    if (need > capacity) {
        if (capacity) {
            out[0] = 0;
        }
        return -1;
    }
    char* o = out;
    if (quote) {
        *o++ = '"';
    }
    for (const char* p = value; *p; ++p) {
        if (CfgEncodeEscape(static_cast<u8>(*p), esc)) {
            std::size_t l = std::strlen(esc);
            std::memcpy(o, esc, l);
            o += l;
        } else {
            *o++ = *p;
        }
    }
    if (quote) {
        *o++ = '"';
    }
    *o = 0;
    return 1;
}

int CfgQuoteKey(bool quoting, const char* key, char* out, std::size_t capacity)
{
    if (!quoting) {
        return (key[0] == '[' || std::strpbrk(key, "=\r\n")) ? -1 : 0;
    }
    int r = CfgQuoteValue(true, key, '=', out, capacity);
    if (r < 0 || key[0] != '[') {
        return r;
    }
    // A key that begins with '[' goes between double quotes, also when it was only escaped.
    const char* text = r == 1 ? out : key;
    std::size_t n = std::strlen(text);
    if (text[0] == '"') {
        return 1; // quoted already
    }
    if (n + 3 > capacity) {
        return -1;
    }
    std::memmove(out + 1, text, n);
    out[0] = '"';
    out[n + 1] = '"';
    out[n + 2] = 0;
    return 1;
}

void CfgCopyValue(bool quoting, const char* source, char* destination, u32 maximum)
{
    const char* p = source;
    const char* end = source + std::strlen(source);
    if (*p == '"') {
        ++p;
    }
    if (!quoting) {
        // Copied as it is, cut to maximum and before a line feed: without quoting no line can
        // carry one, so a text holding it could never be written again.
        std::size_t n = static_cast<std::size_t>(end - p);
        if (n > maximum) {
            n = maximum;
        }
        if (const void* lf = std::memchr(p, '\n', n)) {
            n = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        }
        std::memcpy(destination, p, n);
        destination[n] = 0;
        return;
    }
    u32 n = 0;
    while (p < end && n < maximum) {
        char c = *p;
        if (quoting && c == '\\') {
            destination[n++] = static_cast<char>(CfgDecodeEscape(&p, end));
            continue;
        }
        ++p;
        if (quoting && c == '"') {
            continue;
        }
        destination[n++] = c;
    }
    destination[n] = 0;
}

u32 CfgExpectWord(const char* field, const char* keyword, u16* number)
{
    if (!field || !keyword || !StartsNoCase(field, keyword)) {
        return ML_ERR_INVALID_DATA;
    }
    if (number) {
        *number = static_cast<u16>(LeadingDecimal(field + std::strlen(keyword)));
    }
    return 0;
}

namespace {
constexpr const TextFoldTable& kFold = kTextFold;
} // namespace

int CfgKeyEqual(const char* a, const char* b)
{
    if (!a || !b) {
        return 1;
    }
    for (;;) {
        if (IsBlank(static_cast<u8>(*a))) {
            ++a;
        }
        if (IsBlank(static_cast<u8>(*b))) {
            ++b;
        }
        u8 x = kFold.c[static_cast<u8>(*a)];
        if (x != kFold.c[static_cast<u8>(*b)]) {
            return 1;
        }
        if (x == 0) {
            return 0; // both ended
        }
        ++a;
        ++b;
    }
}

namespace {
const char* const kCfgKeywords[CFG_KEYWORD_COUNT] = {
    "", "[System]", "[TCP/IP]", "[Netware]", "[Shell]", "[Log]", "[SNMP]", "[Security]", "[Ethernet:IP]",
    "[Ethernet:IPX_8023]", "[Ethernet:IPX_ETHERII]", "[Ethernet:IPX_SNAP]", "[Ethernet:IPX_8022]", "[DialIn:IPX]",
    "[Serial", "[Serial%s]", "Name", "Enabled", "Timeout", "RemoteBoot", "GMTOffset", "DefaultRoute",
    "DomainNameServer", "TimeServer", "NoUDPChecksums", "ZeroFillBroadcast", "NBForward", "InternalPrio",
    "ExternalPrio", "sysName", "sysLocation", "sysContact", "TrapHostAddr", "TrapHostAddrType", "Community",
    "CommunityName", "CommunityAccess", "None", "IP", "IPX", "DDP", "none", "read-only", "clear-statistics",
    "configure", "TrustedHostAddr", "DefaultType", "DefaultBinderyServer", "Network", "Locked", "Autosense",
    "Address", "NetMask", "Broadcast", "ModemName", "AnswerInit", "Rate", "Flow", "DialIn", "DialOut", "None",
    "SW", "HW", "Both", "2400", "4800", "9600", "19200", "38400", "57600", "115200", ":IP]", "RemoteAddress",
    "EnforceBinderyServer", "AdminPass", "RIPOUTPUT", "TrustedHostAddrType", "[Token_Ring:IPX_SNAP]",
    "[Token_Ring:IPX_8022]", "[Token_Ring:SR]", "[Bridge]", "ExternalRing", "InternalRing", "BridgeNumber",
    "LLCSAPTypes", "Read", "RO", "Conf", "Config", "clear", "clear-stats", "[DialIn]", "[DialOut]",
    "AcceptClientAddr", "[Token_Ring:IP]", "InitString", "LantoLanOriginate", "LantoLanAnswer", "DialPrefix",
    "[AppleTalk]", "EndNode", "NBPFiltering", "HomeZone", "ZoneFiltering", "LantoLan", ":AT]", "ARAv1",
    "[Ethernet:ETALK2]", "Net", "DefaultZone", "Zone", "MacIP", "[LantoLan]", "[MacIP]", "[DialIn:AT]",
    "EndNodeFwd", "[LantoLan:AT]", "ZORLP", "ZORLPPassword", "[DialOut:AT]", "Password", "Originate", "Answer",
    "[AppleTalk Aliases]", "[Serial*]", "[Serial*:AT]", "[Serial*:IP]", "[Serial*:IPX]", "[NetBEUI]",
    "[SecurID]", "DES", "MasterAddr", "MasterPort", "LanToLanNetwork", "LanToLanLocked",
};
const char* const kListKeywords[CFG_LIST_KEYWORD_COUNT] = {
    "[ZoneNames]", "[ZoneFilters]", "[NBPFilters]", "[UserZoneNames]", "[UserZoneFilters]", "[UserNBPFilters]",
    "zn", "zf", "a", "i", "nbp", "s", "h",
};
const char* const kAtPortNames[15] = {
    "", "*", "", "Ethernet:ETALK1", "Ethernet:ETALK2", "", "",
    "Serial1:AT", "Serial2:AT", "Serial3:AT", "Serial4:AT", "Serial5:AT", "Serial6:AT", "Serial7:AT", "Serial8:AT",
};
} // namespace

static_assert(sizeof kCfgKeywords / sizeof kCfgKeywords[0] == CFG_KEYWORD_COUNT);

const char* CfgKeyword(u16 index) { return index < CFG_KEYWORD_COUNT ? kCfgKeywords[index] : kCfgKeywords[0]; }

const char* CfgListKeyword(u16 index) { return index < CFG_LIST_KEYWORD_COUNT ? kListKeywords[index] : nullptr; }

u16 AtPortNumber(const char* name)
{
    if (!name) {
        return 1;
    }
    for (u16 n = 1; n <= 15; ++n) {
        const char* entry = kAtPortNames[n - 1];
        std::size_t l = std::strlen(entry);
        if (std::strlen(name) == l && StartsNoCase(name, entry)) {
            return n;
        }
    }
    return 1;
}

const char* AtPortName(u16 number)
{
    if (number == 0) {
        return "";
    }
    return number <= 15 ? kAtPortNames[number - 1] : "*";
}

// ---------------------------------------------------------------------------------------
// Value forms

u16 CfgParseBool(const char* v)
{
    char c = v ? v[0] : 0;
    return (c == '1' || c == 'y' || c == 'Y' || c == 't' || c == 'T') ? 1 : 0;
}

u16 CfgParseNumber16(const char* v)
{
    if (!v) {
        return 0;
    }
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        u32 r = 0;
        for (const char* p = v + 2; HexValue(static_cast<u8>(*p)) >= 0; ++p) {
            r = r * 16u + static_cast<u32>(HexValue(static_cast<u8>(*p)));
        }
        return static_cast<u16>(r);
    }
    return static_cast<u16>(LeadingDecimal(v));
}

u32 CfgParseNumber32(const char* v)
{
    if (!v) {
        return 0;
    }
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        u32 r = 0;
        const char* p = v + 2;
        for (int k = 0; k < 8 && HexValue(static_cast<u8>(*p)) >= 0; ++k, ++p) {
            r = r * 16u + static_cast<u32>(HexValue(static_cast<u8>(*p)));
        }
        return r;
    }
    return LeadingDecimal(v);
}

void CfgFormatHex32(u32 value, char* out)
{
    out[0] = '0';
    out[1] = 'x';
    for (int i = 0; i < 8; ++i) {
        out[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    }
    out[10] = '\0';
}

void CfgParseIpAddress(const char* value, u8* address)
{
    std::size_t len = value ? std::strlen(value) : 0;
    if (len > 15) {
        return;
    }
    if (len == 0) {
        std::memset(address, 0, 4);
        return;
    }
    const char* p = value;
    int byte = 0;
    while (*p && byte < 4) {
        if (*p == '.') {
            ++p;
            continue;
        }
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p == '-';
            ++p;
        }
        long v = 0;
        while (IsDigit(static_cast<u8>(*p))) {
            v = v * 10 + (*p++ - '0');
        }
        while (*p && *p != '.') {
            ++p;
        }
        if (negative && v != 0) {
            v = -v;
        }
        if (v < 0 || v > 255) {
            std::memset(address, 0, 4);
            return;
        }
        address[byte++] = static_cast<u8>(v);
    }
}

void CfgFormatIpAddress(const u8* a, char* out)
{
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) {
        out[0] = 0;
        return;
    }
    char* o = out;
    for (int k = 0; k < 4; ++k) {
        unsigned v = a[k];
        if (k) {
            *o++ = '.';
        }
        if (v >= 100) {
            *o++ = static_cast<char>('0' + v / 100);
        }
        if (v >= 10) {
            *o++ = static_cast<char>('0' + v / 10 % 10);
        }
        *o++ = static_cast<char>('0' + v % 10);
    }
    *o = 0;
}

namespace {
bool IsIpxSeparator(char c) { return c == ':' || c == '.' || c == '-'; }

} // namespace

void CfgParseIpxAddress(const char* value, u8* block)
{
    std::memset(block, 0, 12);
    if (!value) {
        return;
    }
    char* end = nullptr;
    unsigned long network = std::strtoul(value, &end, 0);
    if (end == value) {
        return;
    }
    MLPutBE32(block, static_cast<u32>(network));
    const char* p = end;
    if (!IsIpxSeparator(*p)) {
        return;
    }
    ++p;
    u8 node[6];
    for (int k = 0; k < 6; ++k) {
        while (IsBlank(static_cast<u8>(*p))) {
            ++p;
        }
        int d1 = AlnumValue(static_cast<u8>(*p));
        if (d1 < 0) {
            return;
        }
        ++p;
        int v = d1;
        int d2 = AlnumValue(static_cast<u8>(*p));
        if (d2 >= 0) {
            v = d1 * 16 + d2;
            ++p;
        }
        node[k] = static_cast<u8>(v);
        if (k < 5 && IsIpxSeparator(*p)) {
            ++p;
        }
    }
    std::memcpy(block + 4, node, 6);
    if (IsIpxSeparator(*p)) {
        ++p;
        unsigned long socket = std::strtoul(p, nullptr, 0);
        MLPutBE16(block + 10, static_cast<u16>(socket));
    }
}

void CfgFormatIpxAddress(const u8* b, char* out)
{
    std::snprintf(out, 36, "0x%08x:%02x%02x%02x%02x%02x%02x:0x%04x", static_cast<unsigned>(MLGetBE32(b)), b[4], b[5],
                  b[6], b[7], b[8], b[9], static_cast<unsigned>(MLGetBE16(b + 10)));
}

u32 CfgParseRangeLow(const char* value)
{
    char piece[33];
    u32 n = 0;
    while (value && value[n] && value[n] != '-' && n < 32) {
        piece[n] = value[n];
        ++n;
    }
    piece[n] = 0;
    return LeadingDecimal(piece);
}

u32 CfgParseRangeHigh(const char* value)
{
    const char* dash = value ? std::strchr(value, '-') : nullptr;
    if (!dash) {
        return 0;
    }
    char piece[33];
    CopyCut(piece, dash + 1, 32);
    return LeadingDecimal(piece);
}

u16 CfgParseHexBytes(const char* value, u8* bytes, u16 n)
{
    if (!value) {
        return 0;
    }
    const char* p = value;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    }
    u16 count = 0;
    int high = -1;
    for (; *p && count < n; ++p) {
        int d = HexValue(static_cast<u8>(*p));
        if (d < 0) {
            continue;
        }
        if (high < 0) {
            high = d;
        } else {
            bytes[count++] = static_cast<u8>(high * 16 + d);
            high = -1;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// Writer

u32 CfgFlushChunk(TEXT_TRANSFER& tx, u16 objectKind)
{
    if (tx.fill == 0) {
        return 0;
    }
    u32 r = TextSinkWrite(tx, reinterpret_cast<const char*>(tx.chunk), tx.fill, objectKind);
    tx.fill = 0;
    return r;
}

namespace {

void PutBytes(TEXT_TRANSFER& tx, const char* bytes, u32 n)
{
    std::memcpy(tx.chunk + tx.fill, bytes, n);
    tx.fill = static_cast<u16>(tx.fill + n);
}

// A line too large for any chunk goes to the sink on its own; an upload gets the header
// in front so that the stored piece names its section.
u32 WriteLongLine(TEXT_TRANSFER& tx, const char* line, u32 length, const char* header, u16 objectKind)
{
    bool withHeader = header && *header && !tx.ToFile();
    bool blank = tx.ToFile() && line[0] == '[';
    u32 hl = withHeader ? static_cast<u32>(std::strlen(header)) + 2 : 0;
    u32 total = hl + (blank ? 2 : 0) + length;
    auto* block = static_cast<char*>(MLAllocHuge(total + 1));
    if (!block) {
        return ML_ERR_NO_MEMORY;
    }
    char* o = block;
    if (withHeader) {
        std::memcpy(o, header, hl - 2);
        o += hl - 2;
        *o++ = '\r';
        *o++ = '\n';
    }
    if (blank) {
        *o++ = '\r';
        *o++ = '\n';
    }
    std::memcpy(o, line, length);
    u32 r = TextSinkWrite(tx, block, total, objectKind);
    MLFreeHuge(block);
    return r;
}

// One line ending in CR LF into the chunk (see the chunking rules in the header).
u32 AppendLine(TEXT_TRANSFER& tx, const char* line, u32 length, const char* header, u16 objectKind)
{
    bool toFile = tx.ToFile();
    u32 room = length + ((toFile && line[0] == '[') ? 2 : 0);
    bool flushed = false;
    if (static_cast<u32>(tx.fill) + room > tx.chunkSize) {
        u32 r = CfgFlushChunk(tx, objectKind);
        if (r != 0) {
            return r;
        }
        flushed = true;
    }
    u32 hl = (header && *header) ? static_cast<u32>(std::strlen(header)) + 2 : 0;
    if (hl + room > tx.chunkSize || !tx.chunk) {
        return WriteLongLine(tx, line, length, header, objectKind);
    }
    if (flushed && !toFile && hl) {
        PutBytes(tx, header, hl - 2);
        PutBytes(tx, "\r\n", 2);
    }
    if (toFile && line[0] == '[') {
        PutBytes(tx, "\r\n", 2);
    }
    PutBytes(tx, line, length);
    return 0;
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// The length of s up to its first CR or LF (its whole length when it holds neither): a
// text holds a line break when the byte there is not its NUL.
u32 LengthToBreak(const char* s) { return static_cast<u32>(std::strcspn(s, "\r\n")); }

bool KeyBreaksLine(const char* key, u32 length)
{
    if (key[0] == '[') {
        return true;
    }
    // Up to the first '=', double quote or backslash nothing can be inside quotes.
    const char* p = TextFindAny<'=', '"', '\\'>(key, key + length);
    if (p == key + length || *p == '=') {
        return p != key + length;
    }
    bool inQuotes = false;
    bool escaped = false;
    for (; *p; ++p) {
        if (escaped) {
            escaped = false;
        } else if (*p == '\\') {
            escaped = true;
        } else if (*p == '"') {
            inQuotes = !inQuotes;
        } else if (*p == '=' && !inQuotes) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// The room a direct key line may take in the chunk: what is left behind the chunk's fill and
// behind the current header line that a fresh chunk would start with, at most 511 bytes (lines
// of the general path's local work buffer's size or more take the general path). 0 when there
// is no chunk.
u32 DirectRoom(const TEXT_TRANSFER& tx)
{
    if (!tx.chunk) {
        return 0;
    }
    u32 used = tx.fill;
    if (used < TEXT_HEADER_MAX + 2 && tx.currentHeader[0]) {
        u32 hl = static_cast<u32>(std::strlen(tx.currentHeader)) + 2;
        used = hl > used ? hl : used;
    }
    if (used >= tx.chunkSize) {
        return 0;
    }
    u32 room = tx.chunkSize - used;
    return room > 511 ? 511 : room;
}

// A key line without a header that fits the current chunk (and needs no chunk of its own)
// goes straight into the chunk, when its key holds no '=', quote, backslash or line break and
// its value no line break. False when the general path must write it; nothing is then
// counted in the chunk.
bool WriteLineDirect(TEXT_TRANSFER& tx, const char* key, const char* value)
{
    if (!tx.chunk || key[0] == '[') {
        return false;
    }
    u32 room = DirectRoom(tx);
    std::size_t kl = std::strcspn(key, "=\"\\\r\n");
    if (key[kl] != 0 || kl >= room) {
        return false;
    }
    std::size_t vl = std::strcspn(value, "\r\n");
    if (value[vl] != 0 || kl + vl + 3 > room) {
        return false;
    }
    TextPutKeyLine(tx, key, static_cast<u32>(kl), value, static_cast<u32>(vl));
    return true;
}

// A work text of a given size: on the stack when it fits (the common short line), else from
// the library allocator. data() is null when the allocator refuses.
class ScratchText {
public:
    explicit ScratchText(std::size_t size)
        : data_(size <= sizeof stack_ ? stack_ : static_cast<char*>(MLAllocHuge(static_cast<u32>(size))))
    {
    }
    ~ScratchText()
    {
        if (data_ != stack_) {
            MLFreeHuge(data_);
        }
    }
    ScratchText(const ScratchText&) = delete;
    ScratchText& operator=(const ScratchText&) = delete;
    char* data() const { return data_; }

private:
    char stack_[512];
    char* data_;
};

// The general path for a line of known lengths: the value as a NUL-ended text.
u32 WriteKnownLineGeneral(TEXT_TRANSFER& tx, const char* key, const char* value, u32 vl, const char* header,
                          u16 objectKind)
{
    ScratchText work(vl + 1);
    char* copy = work.data();
    if (!copy) {
        return ML_ERR_NO_MEMORY;
    }
    std::memcpy(copy, value, vl);
    copy[vl] = 0;
    return CfgWriteLine(tx, key, copy, header, objectKind);
}

// A header line and the key line after it: both go straight into the chunk when they fit
// behind its fill (and each beside the header line in a chunk of its own), so that no flush,
// no repeated header and no long line can arise.
__attribute__((noinline)) u32 WriteKnownHeaderLine(TEXT_TRANSFER& tx, const char* key, u32 keyLength,
                                                   const char* value, u32 valueLength, const char* header,
                                                   u32 headerLength, u16 objectKind)
{
    const bool toFile = tx.ToFile();
    const u32 headerLine = headerLength + 2 + (toFile ? 2 : 0);
    const u32 keyLine = keyLength + valueLength + 3;
    if (!tx.chunk || headerLength == 0 || headerLength > TEXT_HEADER_MAX || header[0] != '[' || key[0] == '[' ||
        static_cast<u32>(tx.fill) + headerLine + keyLine > tx.chunkSize || headerLength + 2 + headerLine > tx.chunkSize) {
        return WriteKnownLineGeneral(tx, key, value, valueLength, header, objectKind);
    }
    TextCopyShort(tx.currentHeader, header, headerLength);
    tx.currentHeader[headerLength] = 0;
    char* o = reinterpret_cast<char*>(tx.chunk) + tx.fill;
    if (toFile) {
        *o++ = '\r';
        *o++ = '\n';
    }
    TextCopyShort(o, header, headerLength);
    o[headerLength] = '\r';
    o[headerLength + 1] = '\n';
    tx.fill = static_cast<u16>(tx.fill + headerLine);
    TextPutKeyLine(tx, key, keyLength, value, valueLength);
    return 0;
}

__attribute__((noinline)) u32 WriteKnownLineAnyRoom(TEXT_TRANSFER& tx, const char* key, u32 keyLength,
                                                    const char* value, u32 valueLength, u16 objectKind)
{
    u32 room = DirectRoom(tx);
    if (key[0] == '[' || keyLength >= room || keyLength + valueLength + 3 > room) {
        return WriteKnownLineGeneral(tx, key, value, valueLength, nullptr, objectKind);
    }
    TextPutKeyLine(tx, key, keyLength, value, valueLength);
    return 0;
}

} // namespace

u32 CfgWriteKeyLineAny(TEXT_TRANSFER& tx, const char* key, u32 keyLength, const char* value, u32 valueLength,
                       const char* header, u32 headerLength, u16 objectKind)
{
    if (header) {
        return WriteKnownHeaderLine(tx, key, keyLength, value, valueLength, header, headerLength, objectKind);
    }
    return WriteKnownLineAnyRoom(tx, key, keyLength, value, valueLength, objectKind);
}

u32 CfgWriteLine(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header, u16 objectKind)
{
    if (!header && key && WriteLineDirect(tx, key, value ? value : "")) {
        return 0;
    }
    if (!value) {
        value = "";
    }
    u32 kl = 0;
    u32 vl = 0;
    if (key) {
        kl = LengthToBreak(key);
        vl = LengthToBreak(value);
    }
    if (HasLineBreak(header) || (key && (key[kl] != 0 || value[vl] != 0 || KeyBreaksLine(key, kl)))) {
        return ML_ERR_INVALID_DATA;
    }
    if (header) {
        CopyCut(tx.currentHeader, header, TEXT_HEADER_MAX);
        char line[TEXT_HEADER_MAX + 3];
        u32 l = static_cast<u32>(std::strlen(tx.currentHeader));
        std::memcpy(line, tx.currentHeader, l);
        line[l] = '\r';
        line[l + 1] = '\n';
        u32 r = AppendLine(tx, line, l + 2, tx.currentHeader, objectKind);
        if (r != 0) {
            return r;
        }
    }
    if (!key) {
        return 0;
    }
    u32 total = kl + 1 + vl + 2;
    ScratchText work(total + 1);
    char* line = work.data();
    if (!line) {
        return ML_ERR_NO_MEMORY;
    }
    std::memcpy(line, key, kl);
    line[kl] = '=';
    std::memcpy(line + kl + 1, value, vl);
    line[kl + 1 + vl] = '\r';
    line[kl + 2 + vl] = '\n';
    line[total] = 0;
    return AppendLine(tx, line, total, tx.currentHeader, objectKind);
}

namespace {
// True when the last character of line[0..size) that is not a blank or tab is '|'.
bool EndsInContinuation(const char* line, u32 size)
{
    while (size > 0 && IsBlank(static_cast<u8>(line[size - 1]))) {
        --size;
    }
    return size > 0 && line[size - 1] == '|';
}
} // namespace

u32 CfgWriteKept(TEXT_TRANSFER& tx, const KeptText& kept, u16 objectKind)
{
    if (tx.chunkSize == 0 || kept.empty()) {
        return 0;
    }
    const u8* text = reinterpret_cast<const u8*>(kept.keptText());
    u32 length = kept.keptLength();
    u32 capacity = 512;
    auto* line = static_cast<char*>(MLAllocHuge(capacity));
    if (!line) {
        return ML_ERR_NO_MEMORY;
    }
    u32 r = 0;
    u32 position = 0;
    tx.keptWriteHeader[0] = 0;
    while (r == 0 && position < length) {
        u32 consumed = 0;
        // The text holds lines as they were read, each ended by CR LF: split without the
        // quoting rules, which were applied when they were read.
        u32 size = capacity - 4;
        u16 rc = CfgNextLine(false, text + position, length - position, &consumed, line, &size);
        if (rc == CFG_LINE_TOO_LONG) {
            auto* bigger = static_cast<char*>(MLAllocHuge(capacity * 2));
            if (!bigger) {
                r = ML_ERR_NO_MEMORY;
                break;
            }
            MLFreeHuge(line);
            line = bigger;
            capacity *= 2;
            continue;
        }
        position += consumed;
        if (size == 0) {
            continue;
        }
        bool isHeader = line[0] == '[';
        if (isHeader) {
            u32 hs = TEXT_HEADER_MAX;
            CfgTokenize(false, line, size, 0, tx.keptWriteHeader, &hs);
        }
        if (tx.quoting && EndsInContinuation(line, size)) {
            // A line whose last character is '|' would join the next one when read: an empty
            // quoted text behind it keeps it a line of its own and reads as nothing.
            line[size++] = '"';
            line[size++] = '"';
        }
        line[size] = '\r';
        line[size + 1] = '\n';
        u32 total = size + 2;
        u32 room = total + ((tx.ToFile() && isHeader) ? 2 : 0);
        bool wontFit = static_cast<u32>(tx.fill) + room > tx.chunkSize;
        const char* header = (isHeader || wontFit) && tx.keptWriteHeader[0] ? tx.keptWriteHeader : nullptr;
        r = AppendLine(tx, line, total, header, objectKind);
    }
    MLFreeHuge(line);
    if (r == 0) {
        r = CfgFlushChunk(tx, objectKind);
    }
    return r;
}

u16 CfgKeepUnknown(TEXT_TRANSFER& tx, KeptText& kept, const char* header, const char* key, const char* value)
{
    bool addHeader = header && (kept.empty() || std::strcmp(header, tx.lastKeptHeader) != 0);
    if (key && !value) {
        value = "";
    }
    // A key comes decoded from its line: it is kept in the form that reads back as itself.
    char encodedKey[CfgQuotedSize(TEXT_HEADER_MAX)];
    if (key && CfgQuoteKey(tx.quoting, key, encodedKey, sizeof encodedKey) == 1) {
        key = encodedKey;
    }
    std::size_t hl = addHeader ? std::strlen(header) : 0;
    std::size_t kl = key ? std::strlen(key) : 0;
    std::size_t vl = value ? std::strlen(value) : 0;
    std::size_t need = (addHeader ? hl + 2 + (kept.empty() ? 0 : 2) : 0) + (key ? kl + 1 : 0) + (value ? vl + 2 : 0);
    if (need == 0 || need > KeptText::kLimit) {
        return 0;
    }
    // The common short addition is put together on the stack.
    ScratchText work(need + 1);
    char* add = work.data();
    if (!add) {
        return 0;
    }
    char* o = add;
    if (addHeader) {
        if (!kept.empty()) {
            *o++ = '\r';
            *o++ = '\n';
        }
        std::memcpy(o, header, hl);
        o += hl;
        *o++ = '\r';
        *o++ = '\n';
    }
    if (key) {
        std::memcpy(o, key, kl);
        o += kl;
        *o++ = '=';
    }
    if (value) {
        std::memcpy(o, value, vl);
        o += vl;
        *o++ = '\r';
        *o++ = '\n';
    }
    if (!kept.Append(add, static_cast<u16>(need))) {
        return 0;
    }
    if (header) {
        CopyCut(tx.lastKeptHeader, header, TEXT_HEADER_MAX);
    }
    return static_cast<u16>(need);
}

// ---------------------------------------------------------------------------------------
// Parse driver

namespace {

struct LineBuffer {
    char* data = nullptr;
    u32 capacity = 0;
    ~LineBuffer() { MLFreeHuge(data); }
};

// Doubles the buffer, its contents dropped; false (the buffer as it was) when it cannot.
bool Grow(LineBuffer& buffer)
{
    u32 bigger = buffer.capacity * 2;
    if (bigger < buffer.capacity) {
        return false;
    }
    auto* block = static_cast<char*>(MLAllocHuge(bigger));
    if (!block) {
        return false;
    }
    MLFreeHuge(buffer.data);
    buffer.data = block;
    buffer.capacity = bigger;
    return true;
}

// Reads the logical line at the stream's read position, doubling the buffer until it fits.
// 0 or 0x8002; *length gets the line's length.
u32 ReadLine(const TEXT_TRANSFER& tx, const STREAM_BUFFER* s, LineBuffer& buffer, u32* length, u32* consumed)
{
    for (;;) {
        u32 size = buffer.capacity;
        u16 rc = CfgNextLine(tx.quoting, s->data + s->readPosition, s->unread, consumed, buffer.data, &size);
        if (rc != CFG_LINE_TOO_LONG) {
            *length = size;
            return 0;
        }
        if (!Grow(buffer)) {
            return ML_ERR_NO_MEMORY;
        }
    }
}

// The logical line at the start of t[0..length) where it stands, when the line reader would
// give it unchanged: in plain mode always; in quoting mode when it holds no blank or tab
// outside double quotes, no backslash and no '|' (so nothing is dropped, decoded or joined).
// *line and *size get the line, *consumed what CfgNextLine would consume. False when the line
// must be read into a buffer.
bool LineInPlace(bool quoting, const u8* t, u32 length, const char** line, u32* size, u32* consumed)
{
    const char* text = reinterpret_cast<const char*>(t);
    const char* end = text + length;
    const char* p = text;
    while (p < end && (IsBlank(static_cast<u8>(*p)) || *p == '\r' || *p == '\n' || *p == 0)) {
        ++p;
    }
    const char* start = p;
    if (quoting) {
        bool inQuotes = false;
        for (;;) {
            p = TextFindAny<'\r', '\0', ' ', '\t', '"', '\\', '|'>(p, end);
            if (p == end || *p == '\r' || *p == 0) {
                break;
            }
            if (*p == '"') {
                inQuotes = !inQuotes;
            } else if (!IsBlank(static_cast<u8>(*p)) || !inQuotes) {
                return false;
            }
            ++p;
        }
    } else {
        p = TextFindAny<'\r', '\0'>(p, end);
    }
    *line = start;
    *size = static_cast<u32>(p - start);
    while (p < end && (*p == '\r' || *p == '\n' || *p == 0)) {
        ++p;
    }
    *consumed = static_cast<u32>(p - text);
    return true;
}

// Copies n bytes and a NUL into the buffer, doubling it until they fit. 0 or 0x8002.
u32 HoldText(LineBuffer& buffer, const char* text, u32 n)
{
    while (n >= buffer.capacity) {
        if (!Grow(buffer)) {
            return ML_ERR_NO_MEMORY;
        }
    }
    std::memcpy(buffer.data, text, n);
    buffer.data[n] = 0;
    return 0;
}

// Consumes the line just read (consumed bytes, as StreamSkipLine would measure them) and any
// further CR and LF bytes.
void Consume(TEXT_TRANSFER& tx, STREAM_BUFFER* s, u32 consumed)
{
    const u8* p = s->data + s->readPosition;
    u32 n = consumed;
    while (n < s->unread && (p[n] == '\r' || p[n] == '\n')) {
        ++n;
    }
    s->unread -= n;
    s->readPosition += n;
    tx.task->streamCount = tx.task->streamCount > n ? tx.task->streamCount - n : 0;
}

// First character of the logical line at the read position (0 when none).
char NextLineStart(const STREAM_BUFFER* s)
{
    const u8* p = s->data + s->readPosition;
    for (u32 i = 0; i < s->unread; ++i) {
        u8 c = p[i];
        if (!(IsBlank(c) || c == '\r' || c == '\n' || c == 0)) {
            return static_cast<char>(c);
        }
    }
    return 0;
}

} // namespace

u32 TextParseDocument(TEXT_TRANSFER& tx, const TEXT_DOCUMENT_READER& reader)
{
    if (!tx.task || !tx.task->stream) {
        return ML_ERR_NO_BUFFER;
    }
    STREAM_BUFFER* s = tx.task->stream;
    s->section = reader.initialSection;
    LineBuffer line;
    line.data = static_cast<char*>(MLAllocHuge(512));
    if (!line.data) {
        return ML_ERR_NO_MEMORY;
    }
    line.capacity = 512;
    char header[TEXT_HEADER_MAX + 1] = {};
    char key[TEXT_HEADER_MAX + 1];
    u32 result = 0;
    u32 firstInvalid = 0;
    // A line's result; a rejected line is noted and the read goes on when the reader asks so.
    auto lineResult = [&](u32 r) {
        if (reader.continueOnInvalid && (r == ML_ERR_INVALID_DATA || r == ML_ERR_ZONE_FILTERS)) {
            if (firstInvalid == 0) {
                firstInvalid = r;
            }
            return 0u;
        }
        return r;
    };
    while (result == 0 && s->unread > 0) {
        if (reader.readLine && s->section != 0) {
            u32 consumed = 0;
            u32 r = reader.readLine(tx, reader.record, s->section,
                                    reinterpret_cast<const char*>(s->data + s->readPosition), s->unread, &consumed);
            if (r != TEXT_LINE_NOT_TAKEN) {
                result = lineResult(r);
                Consume(tx, s, consumed);
                continue;
            }
        }
        // Most lines are read where they stand in the stream (and only their value copied
        // out); a line that the line reader decodes or joins is read into the line buffer.
        const char* text = nullptr;
        u32 length = 0;
        u32 consumed = 0;
        bool inPlace = LineInPlace(tx.quoting, s->data + s->readPosition, s->unread, &text, &length, &consumed);
        if (!inPlace) {
            result = ReadLine(tx, s, line, &length, &consumed);
            if (result != 0) {
                break;
            }
            text = line.data;
        }
        if (length > 0 && text[0] == '[') {
            char headerText[TEXT_HEADER_MAX + 1];
            u32 size = TEXT_HEADER_MAX;
            CfgTokenize(tx.quoting, text, length, 0, headerText, &size);
            u16 id = reader.sectionId ? reader.sectionId(headerText) : 0;
            s->section = id;
            Consume(tx, s, consumed);
            if (id != 0) {
                std::memcpy(header, headerText, sizeof header);
                continue;
            }
            // An unrecognised section is kept whole, less its comments and empty lines; its
            // header as it was written, so that quotes and escapes in it survive a save.
            if (reader.kept) {
                u32 n = length < TEXT_HEADER_MAX ? length : TEXT_HEADER_MAX;
                std::memcpy(headerText, text, n);
                headerText[n] = 0;
                CfgKeepUnknown(tx, *reader.kept, headerText, nullptr, nullptr);
            }
            while (s->unread > 0 && NextLineStart(s) != '[' && NextLineStart(s) != 0) {
                bool comment = NextLineStart(s) == ';';
                if (ReadLine(tx, s, line, &length, &consumed) != 0) {
                    break;
                }
                if (!comment && length > 0 && reader.kept) {
                    CfgKeepUnknown(tx, *reader.kept, nullptr, nullptr, line.data);
                }
                Consume(tx, s, consumed);
            }
            s->section = 0;
            header[0] = 0;
            continue;
        }
        if (s->section != 0 && length > 0) {
            u32 size = TEXT_HEADER_MAX;
            u32 used = CfgTokenize(tx.quoting, text, length, '=', key, &size);
            if (used > length) {
                used = length;
            }
            const char* value = text + used;
            if (inPlace) {
                // The value is handed on NUL-terminated: copied out of the stream.
                result = HoldText(line, value, length - used);
                if (result != 0) {
                    break;
                }
                value = line.data;
            }
            result = lineResult(reader.dispatchKey ? reader.dispatchKey(tx, reader.record, s->section, key, value, header) : 0);
        }
        Consume(tx, s, consumed);
    }
    return result != 0 ? result : firstInvalid;
}
