// The text codec's writer: lines into chunks for the sink, long lines, and the retained text
// written back.
#include "msglib/text/textcodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "msglib/core/mlmem.h"
#include "msglib/core/texthelpers.h"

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

} // namespace

u32 CfgWriteLine(TEXT_TRANSFER& tx, const char* key, const char* value, const char* header, u16 objectKind)
{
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
        TextCopyCut(tx.currentHeader, header, TEXT_HEADER_MAX);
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
    while (size > 0 && TextIsBlank(static_cast<u8>(line[size - 1]))) {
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
        TextCopyCut(tx.lastKeptHeader, header, TEXT_HEADER_MAX);
    }
    return static_cast<u16>(need);
}
