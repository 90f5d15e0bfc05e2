// Stream buffer helpers (the buffer of a stream task, capacity + 15 bytes, data followed by a
// NUL that stays zero).
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"

// Clears unread, readPosition and section and zero-fills the data area.
void StreamBufferReset(ML_TASK* task);
// Makes the data area hold at least task->streamCount bytes: 0, or 0x8002.
u32 StreamBufferReserve(ML_TASK* task);
// Makes room for count bytes after the unread ones (moving them to the start): 0, or 0x8027.
u32 StreamBufferAppend(STREAM_BUFFER* stream, u32 count);
// Test and file-read helper: resets the buffer, reserves room and copies text in as unread.
// 0, or 0x8002. task->streamCount becomes length.
u32 StreamBufferLoad(ML_TASK* task, const void* text, u32 length);
