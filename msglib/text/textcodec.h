// The text codec shared by the configuration and user-list documents: INI-like text of
// "[Section]" header lines followed by key=value lines.
//
//  - TEXT_TRANSFER: the state of the one document transfer that runs at a time (sink, task,
//    document kind, quoting mode, per-record callback, writer chunk, current writer header,
//    last retained header). TextSinkBegin fills it, TextSinkEnd clears all of it; every
//    transfer, failed ones included, ends with TextSinkEnd.
//  - KeptText (msglib/text.h): the retained text of unrecognised sections and keys of a
//    document record, an owning value type (copies own their text).
//  - Lexical layer: logical lines, fields, escapes, quoting of values.
//  - Value forms: numbers, booleans, IPv4 and IPX addresses, ranges, hex bytes.
//  - Writer: the line emitter that collects lines into chunks for the sink.
//  - Parse driver: walks the task's stream buffer line by line and hands key lines to the
//    document's section readers.
//
// All lengths are 32-bit here so that no line, field or value length can wrap.
#pragma once
#include <cstddef>
#include <cstring>

#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"
#include "msglib/text.h"
#include "msglib/text/textsink.h"

// ---------------------------------------------------------------------------------------
// The transfer context.

constexpr u16 TEXT_HEADER_MAX = 255;     // section header texts are cut to this length

struct TEXT_TRANSFER {
    bool active = false;
    ML_TASK* task = nullptr;               // the stream task: stream, streamCount, callerBuffer ...
    TextSink* sink = nullptr;              // where the writer's chunks go
    ML_RECORD_CALLBACK itemCallback = nullptr; // per-record callback, (0, VARIABLE_CONFIG_ITEM*)
    u16 documentKind = 0;                  // 1..4 user lists, 200/300 configurations
    bool quoting = false;                  // the line rules' quoting mode
    // Writer chunk: the task's request buffer of chunkSize bytes, fill bytes collected.
    u8* chunk = nullptr;
    u16 chunkSize = 0;
    u16 fill = 0;
    char currentHeader[TEXT_HEADER_MAX + 1] = {};  // header of the section being written
    char lastKeptHeader[TEXT_HEADER_MAX + 1] = {}; // header last added to any retained text
    char keptWriteHeader[TEXT_HEADER_MAX + 1] = {};// header while CfgWriteKept replays text

    bool ToFile() const { return sink && sink->IsFile(); }
};

// The one transfer context of the library (one document transfer at a time).
TEXT_TRANSFER& TextCurrentTransfer();

// Selects the sink for a transfer. Takes from the task: itemCallback, variant (the document
// kind), request and chunkSize (the writer's chunk). sink may be null for a read-only
// transfer. quoting as the kind requires (TextKindQuoting). 0, or 0x8001 when tx is already
// in use by another transfer.
u32 TextSinkBegin(TEXT_TRANSFER& tx, ML_TASK* task, TextSink* sink, bool quoting);
// Clears the whole context (sink, kind, quoting, chunk, headers).
void TextSinkEnd(TEXT_TRANSFER& tx);

// A document read or written in memory over the one transfer context, as the file transfers
// do minus the file: the text loaded into a stream buffer and `parse` run over it, or `write`
// run with a chunk of chunkSize bytes for sink. `document` is handed to both as it is. The
// context must be free; it is released again at the end. 0, 0x8001 (the context is in use),
// 0x8002, 0x802F (a text too large), or what parse or write answers.
using TEXT_DOCUMENT_STEP = u32 (*)(TEXT_TRANSFER& tx, void* document);
u32 TextReadInMemory(const char* text, std::size_t length, u16 kind, ML_RECORD_CALLBACK callback,
                     TEXT_DOCUMENT_STEP parse, void* document);
u32 TextWriteInMemory(u16 kind, TextSink* sink, u16 chunkSize, ML_RECORD_CALLBACK callback, TEXT_DOCUMENT_STEP write,
                      void* document);

// The transfer's sink operations: 0 and nothing without a sink; deletions do nothing on a file.
u32 TextSinkWrite(TEXT_TRANSFER& tx, const char* text, u32 length, u16 objectKind);
u32 TextSinkDeleteSection(TEXT_TRANSFER& tx, const char* name);
u32 TextSinkDeleteObject(TEXT_TRANSFER& tx, const char* name);

// ---------------------------------------------------------------------------------------
// Lexical layer. quoting: the transfer's mode (false outside any transfer).

enum : u16 {
    CFG_LINE_OK = 0,        // a line was delivered
    CFG_LINE_TOO_LONG = 1,  // the line and its NUL do not fit; nothing consumed, size unchanged
    CFG_LINE_LAST = 2,      // a line was delivered and the text is exhausted
};

// Reads the next logical line of text[0..length). Leading blanks, tabs, CR, LF and NUL are
// skipped; the line ends at CR, NUL or the end; the CR, LF and NUL bytes after it are
// consumed too. Quoting mode drops blanks and tabs outside double quotes and joins physical
// lines whose last non-blank character is '|'. buffer may be null (measure and consume
// only); *size is the buffer's capacity in, the line's length out.
u16 CfgNextLine(bool quoting, const u8* text, u32 length, u32* consumed, char* buffer, u32* size);

// Copies one field of text[0..length) into field: up to separator (consumed, not copied;
// 0 for none), a CR, or the end. *size: in the most characters the field takes (field holds
// *size + 1 bytes), out the field's length. Characters past *size are consumed and dropped.
// Quoting mode: double quotes group (and are removed), a separator inside quotes is
// ordinary, backslash escapes are decoded. Returns the characters consumed.
u32 CfgTokenize(bool quoting, const char* text, u32 length, char separator, char* field, u32* size);

// Decodes the escape at *pos (a backslash) within [*pos, end): a backslash and three decimal
// digits is an octal byte (four characters), otherwise the character after the backslash
// stands for itself. A backslash at the end stands for itself. *pos moves past the escape.
u8 CfgDecodeEscape(const char** pos, const char* end);
// A byte that needs an escape in quoting mode gets its text (at least 5 bytes, NUL-ended):
// 0x80 and above and CR and LF as three octal digits, '"' and '\' behind a backslash.
bool CfgEncodeEscape(u8 byte, char* out);

// Room CfgQuoteValue may need for a value of n bytes (quotes, escapes and the NUL).
constexpr std::size_t CfgQuotedSize(std::size_t n) { return 4 * n + 3; }
// Quoting mode only: escapes what needs it and puts the value between double quotes when it
// holds the separator (unless 0), a blank, a tab or '|'. Returns 0 when the value is written
// unchanged (out untouched), 1 when out holds the form to write, -1 when out (capacity bytes)
// is too small (out holds an empty text).
int CfgQuoteValue(bool quoting, const char* value, char separator, char* out, std::size_t capacity);

// A key for a key=value line: in quoting mode quoted (CfgQuoteValue with '=' as separator)
// and also put between double quotes when it begins with '[', so that it cannot end early or
// read as a header. Returns as CfgQuoteValue. Plain mode: 0 when the key can stand as it is,
// -1 when it cannot ('=' in it, a leading '[', CR or LF).
int CfgQuoteKey(bool quoting, const char* key, char* out, std::size_t capacity);

// Copies a value into a field of maximum characters and a NUL: a leading double quote is
// skipped; in quoting mode escapes are decoded and other double quotes dropped; without
// quoting the copy ends before a line feed.
void CfgCopyValue(bool quoting, const char* source, char* destination, u32 maximum);

// 0 when the field begins with keyword (case ignored); *number then gets the decimal number
// after it (leading digits; none 0). Otherwise 0x8035.
u32 CfgExpectWord(const char* field, const char* keyword, u16* number);

// 0 when text and keyword are equal, letters compared without case and one blank or tab
// passed over in each text before every pair; 1 otherwise.
int CfgKeyEqual(const char* text, const char* keyword);

// Keyword tables. CfgKeyword: 135 entries, out of range gives the empty text (entry 0).
// CfgListKeyword: 13 entries, out of range gives null.
constexpr u16 CFG_KEYWORD_COUNT = 135;
constexpr u16 CFG_LIST_KEYWORD_COUNT = 13;
const char* CfgKeyword(u16 index);
const char* CfgListKeyword(u16 index);
enum : u16 { // indices of CfgListKeyword
    LIST_KW_ZONE_NAMES = 0, LIST_KW_ZONE_FILTERS, LIST_KW_NBP_FILTERS,
    LIST_KW_USER_ZONE_NAMES, LIST_KW_USER_ZONE_FILTERS, LIST_KW_USER_NBP_FILTERS,
    LIST_KW_ZN, LIST_KW_ZF, LIST_KW_A, LIST_KW_I, LIST_KW_NBP, LIST_KW_S, LIST_KW_H,
};
constexpr u16 CFG_KW_APPLETALK_ALIASES = 123; // "[AppleTalk Aliases]"

// AppleTalk port names (AtPortNumber, AtPortName): msglib/text.h.

// ---------------------------------------------------------------------------------------
// Value forms.

u16 CfgParseBool(const char* value);       // '1', 'y', 'Y', 't', 'T' first: 1; else 0
u16 CfgParseNumber16(const char* value);   // "0x" hex, else leading decimal digits
u32 CfgParseNumber32(const char* value);   // "0x" and up to 8 hex digits, else decimal
void CfgFormatHex32(u32 value, char* out); // "0x%08lX": 10 characters and a NUL
// IPv4 (4 bytes, network order): see the line rules; a value over 15 characters leaves the
// field; empty gives 0.0.0.0. Format: empty text for 0.0.0.0 (out at least 16 bytes).
void CfgParseIpAddress(const char* value, u8* address);
void CfgFormatIpAddress(const u8* address, char* out);
// IPX: 12-byte block network(4) node(6) socket(2), network order. out at least 36 bytes.
void CfgParseIpxAddress(const char* value, u8* block);
void CfgFormatIpxAddress(const u8* block, char* out);
u32 CfgParseRangeLow(const char* value);
u32 CfgParseRangeHigh(const char* value);
// Optional "0x", non-hex characters dropped, digit pairs into at most n bytes; returns bytes.
u16 CfgParseHexBytes(const char* value, u8* bytes, u16 n);

// ---------------------------------------------------------------------------------------
// Writer. Lines go into tx.chunk; a full chunk goes to tx.sink with the object kind.

// Writes one line. header (or null): becomes the current writer header and is written as a
// line first (section writers pass it with their first line only). key (or null): the line
// key=value. 0, the sink's failure, 0x8002, or 0x8035 when key or value holds CR or LF, or
// the key holds '=' outside double quotes, or begins with '['.
u32 CfgWriteLine(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header, u16 objectKind);
// Hands a chunk that holds anything to the sink; fill becomes 0.
u32 CfgFlushChunk(TEXT_TRANSFER& tx, u16 objectKind);
// Replays a record's retained text through the writer and flushes. Nothing when the chunk
// size is 0.
u32 CfgWriteKept(TEXT_TRANSFER& tx, const KeptText& kept, u16 objectKind);
// Retains an unrecognised header / key / value in kept (see the retention rules). Returns
// the bytes added (0 when refused or nothing given).
u16 CfgKeepUnknown(TEXT_TRANSFER& tx, KeptText& kept, const char* header, const char* key, const char* value);

// ---------------------------------------------------------------------------------------
// Parse driver.

// What a document family supplies to the driver.

struct TEXT_DOCUMENT_READER {
    void* record = nullptr;    // handed to dispatchKey
    KeptText* kept = nullptr;  // where unrecognised sections go (null: dropped)
    // Section id of a header text (up to 255 characters) for the record, 0 when unrecognised.
    u16 (*sectionId)(void* record, const char* header) = nullptr;
    // Reads one key line of a recognised section; its result becomes the driver's result.
    u32 (*dispatchKey)(TEXT_TRANSFER& tx, void* record, u16 section, const char* key, const char* value,
                       const char* header) = nullptr;
    u16 initialSection = 0;    // section before any header (user lists of kind 3: [Users])
    // When set, a line rejected with 0x8035 or 0x8036 does not end the parse: the rest is
    // read and the first such result is returned at the end.
    bool continueOnInvalid = false;
    // When set, every header line goes to sectionId once before the first key line is read
    // (its id unused), so that what hangs on a header anywhere in the document (the
    // configuration's LAN type) is settled before any key depends on it.
    bool headersFirst = false;
};

// Walks tx.task->stream from its read position: header lines select sections (unknown ones
// are retained whole, their comment lines starting ';' and empty lines dropped), key lines
// go to the reader, lines before the first recognised header are passed over. Lowers
// tx.task->streamCount by what it consumes. 0, 0x8002, or the first failure of a reader.
u32 TextParseDocument(TEXT_TRANSFER& tx, const TEXT_DOCUMENT_READER& reader);
