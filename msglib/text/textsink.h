// The file sink, which writes the text writer's chunks to an open local file, and the
// consumption of a line of the stream buffer that the document reader sits on. The sink
// interface and the memory sink are in msglib/text.h; the upload sink of a device transfer
// (STOR APP per chunk, KILL / KILL SECTION for deletions) derives from TextSink in the same
// way and is added with the file-transfer client.
#pragma once
#include <cstdio>

#include "msglib/core/mlstream.h"
#include "msglib/core/mltask.h"
#include "msglib/text.h"

// Writes to an open local file (not owned). A short write gives 0x8027 (ML_ERR_OVERRUN).
class FileTextSink : public TextSink {
public:
    explicit FileTextSink(std::FILE* file) : file_(file) {}
    bool IsFile() const override { return true; }
    u32 Write(const char* text, u32 length, u16 objectKind) override;
    u32 DeleteSection(const char*) override { return 0; }
    u32 DeleteObject(const char*) override { return 0; }

private:
    std::FILE* file_;
};

// Consumes the logical line at the read position (quoting: the transfer's quoting mode) and
// any further CR and LF bytes; returns the bytes consumed.
u32 StreamSkipLine(STREAM_BUFFER* stream, bool quoting);
