// Memory and local-file text sinks, and the consumption of a document line.
#include "msglib/text/textsink.h"

#include <cstring>

#include "msglib/text/textcodec.h"

// Collects text and deletion commands in memory, writes chunks to an open file, or moves a stream
// past a line. The memory sink's operations ask a shared call counter first, so that the call
// numbered failAt fails and records nothing; a failAt of 0 turns this off. Deletions on a sink
// that acts as a file succeed before that count.
bool MemoryTextSink::Fail()
{
    ++calls_;
    return failAt != 0 && calls_ == failAt;
}

u32 MemoryTextSink::Write(const char* text, u32 length, u16)
{
    if (Fail()) {
        return failResult;
    }
    chunks.emplace_back(text, length);
    this->text.append(text, length);
    if (!asFile_) {
        commands.emplace_back("STOR");
    }
    return 0;
}

u32 MemoryTextSink::DeleteSection(const char* name)
{
    if (asFile_) {
        return 0;
    }
    if (Fail()) {
        return failResult;
    }
    commands.emplace_back(std::string("KILL SECTION ") + name);
    return 0;
}

u32 MemoryTextSink::DeleteObject(const char* name)
{
    if (asFile_) {
        return 0;
    }
    if (Fail()) {
        return failResult;
    }
    commands.emplace_back(std::string("KILL ") + name);
    return 0;
}

u32 FileTextSink::Write(const char* text, u32 length, u16)
{
    if (!file_) {
        return ML_ERR_OVERRUN;
    }
    if (length == 0) {
        return 0;
    }
    return std::fwrite(text, 1, length, file_) == length ? 0u : static_cast<u32>(ML_ERR_OVERRUN);
}

// Passing no buffer makes CfgNextLine measure only, so no line is too long here. The unread count
// and the read position move by the same amount and must stay in step.
u32 StreamSkipLine(STREAM_BUFFER* s, bool quoting)
{
    const u8* p = s->data + s->readPosition;
    u32 consumed = 0;
    u32 size = 0;
    CfgNextLine(quoting, p, s->unread, &consumed, nullptr, &size);
    while (consumed < s->unread && (p[consumed] == '\r' || p[consumed] == '\n')) {
        ++consumed;
    }
    s->unread -= consumed;
    s->readPosition += consumed;
    return consumed;
}
