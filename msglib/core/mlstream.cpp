// The stream buffer of a stream task: reset, growth, room for arriving data, loading.
#include "msglib/core/mlstream.h"

#include <cstring>

#include "msglib/core/mlmem.h"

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
    if (want > 0xFFFFFFFFu - sizeof(STREAM_BUFFER)) {
        return ML_ERR_NO_MEMORY;
    }
    auto* fresh =
        static_cast<STREAM_BUFFER*>(MLAllocHuge(want + static_cast<u32>(sizeof(STREAM_BUFFER))));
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
        if (length > 0xFFFFFFFFu - sizeof(STREAM_BUFFER)) {
            return ML_ERR_NO_MEMORY;
        }
        auto* fresh = static_cast<STREAM_BUFFER*>(
            MLAllocHugeUncleared(length + static_cast<u32>(sizeof(STREAM_BUFFER))));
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
