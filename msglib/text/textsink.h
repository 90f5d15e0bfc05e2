// The text sink: where the text writer sends each chunk it produces, and the consumption of
// a line of the stream buffer that the document reader sits on.
//
// A sink is an object of its own: the memory sink collects the text (tests, clipboard-like
// uses), the file sink writes to an open local file. The upload sink of a device transfer
// (STOR APP per chunk, KILL / KILL SECTION for deletions) derives from TextSink in the same
// way and is added with the file-transfer client.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "msglib/core/mlstream.h"
#include "msglib/core/mltask.h"
#include "msglib/core/mltypes.h"

// Object kinds handed with every chunk.
enum : u16 {
    TEXT_OBJECT_CONFIG = 1,
    TEXT_OBJECT_USER_LIST = 2,
};

class TextSink {
public:
    virtual ~TextSink() = default;
    // True for a local file: the writer then puts an empty line before every section header
    // and never repeats a header at a chunk start; deletions do nothing.
    virtual bool IsFile() const = 0;
    // One chunk of text. 0, or a Message Library failure (0x8027 for a short file write).
    virtual u32 Write(const char* text, u32 length, u16 objectKind) = 0;
    // "KILL SECTION name" / "KILL name" on a device; 0 and nothing on a file.
    virtual u32 DeleteSection(const char* name) = 0;
    virtual u32 DeleteObject(const char* name) = 0;
};

// Collects everything in memory. As a file sink (asFile true) it behaves like a local file;
// otherwise like an upload: each Write is one stored chunk, and deletions are recorded as the
// commands a device would receive. failAt makes the n-th call (1-based, Write or delete) fail
// with failResult, for tests of the writers' failure paths.
class MemoryTextSink : public TextSink {
public:
    explicit MemoryTextSink(bool asFile = true) : asFile_(asFile) {}
    bool IsFile() const override { return asFile_; }
    u32 Write(const char* text, u32 length, u16 objectKind) override;
    u32 DeleteSection(const char* name) override;
    u32 DeleteObject(const char* name) override;

    std::string text;                  // all chunks, concatenated
    std::vector<std::string> chunks;   // one entry per Write
    std::vector<std::string> commands; // "KILL SECTION x", "KILL x" in order, interleaved as "STOR" per chunk
    unsigned failAt = 0;
    u32 failResult = ML_ERR_OVERRUN;

private:
    bool Fail();
    bool asFile_;
    unsigned calls_ = 0;
};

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
