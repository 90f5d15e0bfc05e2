// Memory and local-file text sinks, and the stream buffer helpers.
#include "msglib/textsink.h"

#include <cstring>

#include "msglib/mlmem.h"
#include "msglib/textcodec.h"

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

void StreamBufferReset(ML_TASK* task)
{
    STREAM_BUFFER* s = task ? task->stream : nullptr;
    if (!s) {
        return;
    }
    s->unread = 0;
    s->readPosition = 0;
    s->section = 0;
    std::memset(s->data, 0, s->capacity);
}

u32 StreamBufferReserve(ML_TASK* task)
{
    STREAM_BUFFER* old = task->stream;
    if (old && old->capacity > task->streamCount) {
        return 0;
    }
    u32 want = task->streamCount;
    if (want > 0xFFFFFFFFu - sizeof(STREAM_BUFFER) - ML_STREAM_SLACK) {
        return ML_ERR_NO_MEMORY;
    }
    auto* fresh =
        static_cast<STREAM_BUFFER*>(MLAllocHuge(want + static_cast<u32>(sizeof(STREAM_BUFFER)) + ML_STREAM_SLACK));
    if (!fresh) {
        return ML_ERR_NO_MEMORY;
    }
    if (old) {
        std::memcpy(fresh, old, sizeof(STREAM_BUFFER) - 1 + old->capacity);
        MLFreeHuge(old);
    }
    fresh->capacity = want;
    task->stream = fresh;
    return 0;
}

u32 StreamBufferAppend(STREAM_BUFFER* s, u32 count)
{
    if (static_cast<unsigned long long>(s->readPosition) + s->unread + count <= s->capacity) {
        return 0;
    }
    std::memmove(s->data, s->data + s->readPosition, s->unread);
    std::memset(s->data + s->unread, 0, s->capacity - s->unread);
    s->readPosition = 0;
    return static_cast<unsigned long long>(s->unread) + count > s->capacity ? static_cast<u32>(ML_ERR_OVERRUN) : 0u;
}

u32 StreamBufferLoad(ML_TASK* task, const void* text, u32 length)
{
    task->streamCount = length;
    // A buffer that holds the text already is reused as it is (a reload of the same size
    // is not a reason to move the buffer). A new one need not be cleared: every byte of it
    // is written below (the old buffer's bytes, which a reserve would copy, are all replaced).
    if (!task->stream || task->stream->capacity < length) {
        if (length > 0xFFFFFFFFu - sizeof(STREAM_BUFFER) - ML_STREAM_SLACK) {
            return ML_ERR_NO_MEMORY;
        }
        auto* fresh = static_cast<STREAM_BUFFER*>(
            MLAllocHugeUncleared(length + static_cast<u32>(sizeof(STREAM_BUFFER)) + ML_STREAM_SLACK));
        if (!fresh) {
            return ML_ERR_NO_MEMORY;
        }
        MLFreeHuge(task->stream);
        fresh->capacity = length;
        fresh->data[length] = 0; // the NUL after the data area
        task->stream = fresh;
    }
    // As StreamBufferReset and a copy of the text, without clearing the bytes that the text
    // overwrites.
    STREAM_BUFFER* s = task->stream;
    s->readPosition = 0;
    s->section = 0;
    if (length) {
        std::memcpy(s->data, text, length);
    }
    std::memset(s->data + length, 0, s->capacity - length);
    s->unread = length;
    return 0;
}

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
