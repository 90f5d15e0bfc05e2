// The text codec's lexical layer: logical lines, fields, escapes, the quoting of values and
// keys, and the keyword tables.
#include "msglib/text/textcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msglib/core/mlmem.h"
#include "msglib/core/texthelpers.h"

// ---------------------------------------------------------------------------------------
// Lexical layer

namespace {

// Byte classes of the line reader: 1 ends a physical line (CR, NUL), 2 matters only in
// quoting mode (blank, tab, double quote, backslash), 3 is '|'.
struct LineClasses {
    u8 c[256] = {};
    constexpr LineClasses()
    {
        // A line feed has class 0, so within a line it is an ordinary byte. CfgNextLine drops line
        // feeds only before a line starts and where it skips past an ended one.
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
    // TextFindAny takes its bytes as template arguments, so the sets are spelled out here. A class
    // added to kLineClass must be added here too, or a run would swallow a byte that the caller
    // has to look at.
    const char* stop = quoting ? TextFindAny<'\r', '\0', ' ', '\t', '"', '\\', '|'>(from, end)
                               : TextFindAny<'\r', '\0'>(from, end);
    return static_cast<u32>(stop - reinterpret_cast<const char*>(t));
}

} // namespace

// The outer loop takes one physical line a turn and goes on while lines are continued. Quotes and
// backslashes stay in the output; resolving them is left to CfgTokenize. With a buffer, *size must
// hold its capacity on entry. A line that is too long leaves *size and *consumed unset, so the
// caller can retry from the same start with more room. A null buffer runs the same walk only to
// measure.
u16 CfgNextLine(bool quoting, const u8* t, u32 length, u32* consumed, char* buffer, u32* size)
{
    u32 capacity = buffer ? *size : 0;
    u32 i = 0;
    while (i < length && (TextIsBlank(t[i]) || t[i] == '\r' || t[i] == '\n' || t[i] == 0)) {
        ++i;
    }
    u32 out = 0;
    // Declared outside the outer loop, so a quote opened on one physical line is still open on its
    // continuation.
    bool inQuotes = false;
    for (;;) {
        u32 physicalStart = i;
        // Holds the position of the last '|' in the output, not in the input: dropped blanks make
        // the two differ. It starts afresh with each physical line.
        u32 pipeOut = 0xFFFFFFFFu;
        bool escaped = false;
        while (i < length) {
            // A run of ordinary bytes is copied in one piece. In plain mode only the bytes
            // that end a line break a run; the others are copied the same either way.
            u32 run = RunEnd(quoting, t, i, length);
            if (run > i) {
                u32 n = run - i;
                if (buffer) {
                    // The comparison keeps one byte for the terminator: a capacity of 512 takes at
                    // most 511 characters.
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
                // The byte after a backslash loses its special meaning but is still copied. An
                // escaped double quote therefore does not toggle inQuotes, and an escaped blank
                // survives outside quotes.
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
        // Plain mode knows no continuation. The second test ends the loop when nothing follows a
        // final '|', and it keeps i - 1 below from stepping before the physical line.
        if (!quoting || i == physicalStart) {
            break;
        }
        // Continuation: the last character other than blanks and tabs is '|' (the first
        // character of the physical line is never examined).
        u32 k = i - 1;
        while (k > physicalStart && TextIsBlank(t[k])) {
            --k;
        }
        if (k == physicalStart || t[k] != '|' || pipeOut == 0xFFFFFFFFu) {
            break;
        }
        // Stepping back to the '|' lets the next physical line overwrite it. For "Zone=a|", CR,
        // LF, "  b" the pipe sits at output position 6; the two blanks are dropped, b lands at 6
        // and the result is "Zone=ab".
        out = pipeOut;
        while (i < length && (t[i] == '\r' || t[i] == '\n')) {
            ++i;
        }
    }
    if (buffer) {
        // This matters for an empty line, where no copy has tested the capacity yet.
        if (out + 1 > capacity) {
            return CFG_LINE_TOO_LONG;
        }
        buffer[out] = 0;
        *size = out;
    } else if (size) {
        *size = out;
    }
    // Line ends and NULs behind the line are consumed with it, so a text that ends in them reports
    // CFG_LINE_LAST now instead of giving one more empty line on the next call.
    while (i < length && (t[i] == '\r' || t[i] == '\n' || t[i] == 0)) {
        ++i;
    }
    if (consumed) {
        *consumed = i;
    }
    return i >= length ? CFG_LINE_LAST : CFG_LINE_OK;
}

// *pos must point at a backslash before end. It moves on by four, two or one bytes, so a caller's
// loop makes progress on every escape, a cut-off one included.
u8 CfgDecodeEscape(const char** pos, const char* end)
{
    const char* p = *pos;
    // All three digits must be present. In "\12x" the escape yields just the character '1', and
    // "2x" follows as ordinary text.
    if (end - p >= 4 && TextIsDigit(static_cast<u8>(p[1])) && TextIsDigit(static_cast<u8>(p[2])) &&
        TextIsDigit(static_cast<u8>(p[3]))) {
        unsigned v = 0;
        // The digits are octal: \351 gives 3*64 + 5*8 + 1 = 233. An 8 or 9 stops the sum but the
        // four bytes are still consumed, so \189 gives 1.
        for (int k = 1; k <= 3 && p[k] < '8'; ++k) {
            v = v * 8 + static_cast<unsigned>(p[k] - '0');
        }
        *pos = p + 4;
        // The cast keeps the low eight bits, so \400, which is 256, becomes 0.
        return static_cast<u8>(v);
    }
    if (end - p >= 2) {
        *pos = p + 2;
        return static_cast<u8>(p[1]);
    }
    *pos = p + 1;
    // A backslash as the very last byte stands for itself.
    return '\\';
}

// Gives the form that CfgDecodeEscape reads back; out needs room for five bytes and is left alone
// when the result is false. CR and LF must be escaped because either could upset the division into
// lines.
bool CfgEncodeEscape(u8 byte, char* out)
{
    if (byte >= 0x80 || byte == '\r' || byte == '\n') {
        // The width is fixed at three digits because the decoder accepts a numeric escape in no
        // other length; a line feed becomes \012.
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
// NUL, separator and, in quoting mode, double quote or backslash.
const char* FieldRunEnd(bool quoting, char separator, const char* p, const char* end)
{
    // The separators '=' and 0 have searches of their own, since TextFindAny needs its bytes at
    // compile time. Any other separator goes through the class table byte by byte.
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

// Copies one field with its quotes removed and its escapes decoded. *size gives the most
// characters to store, so field must have one byte more for the terminator. The result is the
// offset just behind the separator, where the value of a key line begins.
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
            // An overlong field is cut, but the scan still runs on to its separator, so the
            // returned offset does not depend on the size of field.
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
        // The offset returned here is that of the CR or NUL itself, which is not consumed.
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
        // Only a separator outside quotes ends the field. With '=' as separator, "a=b"=5 in
        // quoting mode gives the field a=b and returns 6, the offset of the 5.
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

// Returns 0 when the value can be written as it is, with out untouched, 1 when out holds the
// changed text and -1 when it does not fit. The length is worked out in full before writing, so no
// partial text is left: on -1 out is an empty string, if it has any room.
int CfgQuoteValue(bool quoting, const char* value, char separator, char* out, std::size_t capacity)
{
    if (!quoting || !value) {
        return 0;
    }
    {
        const u8* p = reinterpret_cast<const u8*>(value);
        // Most of the work is avoided for a value with no special byte: this scan reaches its end
        // and nothing is measured or copied.
        while (*p && kQuoteClass.c[*p] == 0 && (!separator || *p != static_cast<u8>(separator))) {
            ++p;
        }
        if (*p == 0) {
            return 0; // nothing to change
        }
    }
    bool escape = false;
    bool quote = false;
    // Starts at 1 for the terminator. The value a b needs 1 + 3 + 2 = 6 bytes with its quotes; the
    // single byte 233 needs 1 + 4 = 5, as an escape alone calls for no quotes.
    std::size_t need = 1;
    char esc[8];
    for (const char* p = value; *p; ++p) {
        u8 c = static_cast<u8>(*p);
        if (CfgEncodeEscape(c, esc)) {
            escape = true;
            need += std::strlen(esc);
        } else {
            need += 1;
            // Outside quotes CfgNextLine would drop the blanks, and CfgTokenize would stop at the
            // separator. A '|' at the end of a line would join the next line to it; the closing
            // quote keeps it from being last.
            if ((separator && c == static_cast<u8>(separator)) || TextIsBlank(c) || c == '|') {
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

// The results are those of CfgQuoteValue, with '=' as the separator. The first character needs
// extra care because TextParseDocument takes a line that begins with '[' for a section header.
int CfgQuoteKey(bool quoting, const char* key, char* out, std::size_t capacity)
{
    // Plain mode has no way to protect these characters, so a key that holds them is refused.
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
    // Room for two quotes and the terminator: the key [x of two characters needs five bytes.
    if (n + 3 > capacity) {
        return -1;
    }
    // The text may already lie in out, escaped by CfgQuoteValue, so source and target can overlap
    // and memcpy would not do.
    std::memmove(out + 1, text, n);
    out[0] = '"';
    out[n + 1] = '"';
    out[n + 2] = 0;
    return 1;
}

// destination needs maximum + 1 bytes, as the terminator is not counted in maximum.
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
    // The limit counts decoded bytes, so a four-byte octal escape takes up one. The source "a\"b"
    // gives a"b: the escaped quote is stored by the decoder, while the closing one is skipped.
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

// Matches the start of field only; whatever follows the keyword is accepted, and its leading
// decimal goes to number. With the keyword [Serial, the field [Serial3:IP] gives 3. On a mismatch
// number is not written.
u32 CfgExpectWord(const char* field, const char* keyword, u16* number)
{
    if (!field || !keyword || !TextStartsNoCase(field, keyword)) {
        return ML_ERR_INVALID_DATA;
    }
    if (number) {
        *number = static_cast<u16>(TextLeadingDecimal(field + std::strlen(keyword)));
    }
    return 0;
}

namespace {
constexpr const TextFoldTable& kFold = kTextFold;
} // namespace

// Returns 0 for equal keys, as strcmp does, and 1 otherwise; a null key equals nothing, not even
// another null.
int CfgKeyEqual(const char* a, const char* b)
{
    if (!a || !b) {
        return 1;
    }
    for (;;) {
        // One blank is passed over before each character on either side, so "Home Zone" matches
        // "HomeZone". A second blank in a row is compared like any other character.
        if (TextIsBlank(static_cast<u8>(*a))) {
            ++a;
        }
        if (TextIsBlank(static_cast<u8>(*b))) {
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
// The position in the table is the number given to CfgKeyword, so a word put in the middle
// renumbers those after it. Some words, such as None, occur twice under different numbers.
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
// Entry n - 1 names port n: Ethernet:ETALK1 is port 4 and Serial1:AT is port 8. An empty entry
// marks a number without a name.
const char* const kAtPortNames[15] = {
    "", "*", "", "Ethernet:ETALK1", "Ethernet:ETALK2", "", "",
    "Serial1:AT", "Serial2:AT", "Serial3:AT", "Serial4:AT", "Serial5:AT", "Serial6:AT", "Serial7:AT", "Serial8:AT",
};
} // namespace

static_assert(sizeof kCfgKeywords / sizeof kCfgKeywords[0] == CFG_KEYWORD_COUNT);

// An index out of range gives the empty string of entry 0, so the result can be used without a
// null test.
const char* CfgKeyword(u16 index) { return index < CFG_KEYWORD_COUNT ? kCfgKeywords[index] : kCfgKeywords[0]; }

// Unlike CfgKeyword, this returns null for an index out of range, which the caller has to test
// for.
const char* CfgListKeyword(u16 index) { return index < CFG_LIST_KEYWORD_COUNT ? kListKeywords[index] : nullptr; }

// A null or unknown name gives 1, the same number as an empty name.
u16 AtPortNumber(const char* name)
{
    if (!name) {
        return 1;
    }
    for (u16 n = 1; n <= 15; ++n) {
        const char* entry = kAtPortNames[n - 1];
        std::size_t l = std::strlen(entry);
        // Equal length and a matching start together make a comparison of the whole name that
        // ignores case: serial2:at gives 9.
        if (std::strlen(name) == l && TextStartsNoCase(name, entry)) {
            return n;
        }
    }
    return 1;
}

// Numbers above 15 share the name "*" with port 2, so they do not come back from AtPortNumber as
// they were.
const char* AtPortName(u16 number)
{
    if (number == 0) {
        return "";
    }
    return number <= 15 ? kAtPortNames[number - 1] : "*";
}
