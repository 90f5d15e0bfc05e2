// The text codec's parse driver: walks a document line by line, hands key lines to the
// document's readers and retains unrecognised sections.
#include "msglib/text/textcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msglib/core/mlmem.h"
#include "msglib/core/texthelpers.h"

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

// Reads the logical line at the start of text[0..unread), doubling the buffer until it fits.
// 0 or 0x8002; *length gets the line's length.
u32 ReadLine(const TEXT_TRANSFER& tx, const u8* text, u32 unread, LineBuffer& buffer, u32* length, u32* consumed)
{
    for (;;) {
        u32 size = buffer.capacity;
        u16 rc = CfgNextLine(tx.quoting, text, unread, consumed, buffer.data, &size);
        if (rc != CFG_LINE_TOO_LONG) {
            *length = size;
            return 0;
        }
        if (!Grow(buffer)) {
            return ML_ERR_NO_MEMORY;
        }
    }
}

// The logical line at the stream's read position.
u32 ReadLine(const TEXT_TRANSFER& tx, const STREAM_BUFFER* s, LineBuffer& buffer, u32* length, u32* consumed)
{
    return ReadLine(tx, s->data + s->readPosition, s->unread, buffer, length, consumed);
}

// The header text of a header line, as the reader's sectionId sees it.
void HeaderOf(const TEXT_TRANSFER& tx, const char* line, u32 length, char (&header)[TEXT_HEADER_MAX + 1])
{
    u32 size = TEXT_HEADER_MAX;
    CfgTokenize(tx.quoting, line, length, 0, header, &size);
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

// First character of the logical line that starts text[0..unread) (0 when none).
char LineStart(const u8* text, u32 unread)
{
    for (u32 i = 0; i < unread; ++i) {
        u8 c = text[i];
        if (!(TextIsBlank(c) || c == '\r' || c == '\n' || c == 0)) {
            return static_cast<char>(c);
        }
    }
    return 0;
}

// First character of the logical line at the read position (0 when none).
char NextLineStart(const STREAM_BUFFER* s) { return LineStart(s->data + s->readPosition, s->unread); }

// Hands every header line from the stream's read position to the reader's sectionId, its
// id unused, and consumes nothing. Every line that begins with '[' is a header in the parse
// too, inside an unknown section as well, so both passes see the same headers. Other lines
// are only measured.
u32 ScanHeaders(const TEXT_TRANSFER& tx, const STREAM_BUFFER* s, const TEXT_DOCUMENT_READER& reader, LineBuffer& line)
{
    const u8* text = s->data + s->readPosition;
    u32 unread = s->unread;
    while (unread > 0) {
        u32 consumed = 0;
        if (LineStart(text, unread) == '[') {
            u32 length = 0;
            if (u32 r = ReadLine(tx, text, unread, line, &length, &consumed)) {
                return r;
            }
            char header[TEXT_HEADER_MAX + 1];
            HeaderOf(tx, line.data, length, header);
            reader.sectionId(reader.record, header);
        } else {
            CfgNextLine(tx.quoting, text, unread, &consumed, nullptr, nullptr);
        }
        if (consumed == 0 || consumed > unread) {
            break;
        }
        text += consumed;
        unread -= consumed;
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
    if (reader.headersFirst && reader.sectionId) {
        if (u32 r = ScanHeaders(tx, s, reader, line)) {
            return r;
        }
    }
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
        u32 length = 0;
        u32 consumed = 0;
        result = ReadLine(tx, s, line, &length, &consumed);
        if (result != 0) {
            break;
        }
        const char* text = line.data;
        if (length > 0 && text[0] == '[') {
            char headerText[TEXT_HEADER_MAX + 1];
            HeaderOf(tx, text, length, headerText);
            u16 id = reader.sectionId ? reader.sectionId(reader.record, headerText) : 0;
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
            result = lineResult(reader.dispatchKey ? reader.dispatchKey(tx, reader.record, s->section, key, value, header) : 0);
        }
        Consume(tx, s, consumed);
    }
    return result != 0 ? result : firstInvalid;
}
