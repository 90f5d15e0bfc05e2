// The text documents' common pieces as the library's callers use them: the document kinds,
// the retained text that document records own, and the sinks the text writer hands its chunks
// to (an interface of its own, and the sink that collects the text in memory).
#pragma once
#include <string>
#include <vector>

#include "msglib/mltypes.h"

// Document kinds.
enum : u16 {
    TEXT_KIND_USERS_1 = 1,
    TEXT_KIND_USERS_2 = 2,
    TEXT_KIND_USERS_3 = 3,
    TEXT_KIND_USERS_4 = 4,
    TEXT_KIND_CONFIG_200 = 200,
    TEXT_KIND_CONFIG_300 = 300,
};

// Quoting is off for kinds 3 and 200, on for every other kind.
bool TextKindQuoting(u16 kind);

// The fixed AppleTalk port names that list records carry ("Serial1:AT", "Ethernet:ETALK2",
// "*" for all ports). AtPortNumber: the port type code 1 to 15 of a name, compared without
// regard to case; 1 for a name it does not know. AtPortName: the name of a code 1 to 15,
// "*" above 15, the empty text for 0.
u16 AtPortNumber(const char* name);
const char* AtPortName(u16 number);

// Retained text: lines of unrecognised sections and keys, each ended by CR LF; a header line is preceded by
// an empty line unless it is the first. The block starts at 2048 bytes, grows in steps of
// 2048 and stays below 32768 bytes. All memory comes from MLAlloc*.
class KeptText {
public:
    static constexpr u16 kStep = 2048;
    static constexpr u16 kLimit = 32767;

    KeptText() = default;
    ~KeptText();
    // Deep copies; throw std::bad_alloc when the library allocator refuses the block.
    KeptText(const KeptText& other);
    KeptText& operator=(const KeptText& other);
    KeptText(KeptText&& other) noexcept;
    KeptText& operator=(KeptText&& other) noexcept;

    const char* keptText() const { return text_; } // NUL-terminated; null while empty
    u16 keptLength() const { return length_; }
    u16 keptSize() const { return size_; }
    bool empty() const { return length_ == 0; }

    void clear();                                  // frees the block
    u32 Assign(const KeptText& other);             // deep copy without exceptions: 0 or 0x8002
    u32 AssignText(const char* text, u16 length);  // replaces the text: 0, 0x8002, or 0x8035 when too long
    // Appends count bytes under the growth rule (one step of 2048 at most): false when the
    // addition is refused (allocation, the 32 KB limit, or no fit after one step).
    bool Append(const char* bytes, u16 count);

    friend bool operator==(const KeptText& a, const KeptText& b);

private:
    char* text_ = nullptr;
    u16 length_ = 0;
    u16 size_ = 0;
};

// Object kinds handed with every chunk.
enum : u16 {
    TEXT_OBJECT_CONFIG = 1,
    TEXT_OBJECT_USER_LIST = 2,
};

// The text sink: where the text writer sends each chunk it produces. A sink is an object of
// its own: the memory sink collects the text (tests, clipboard-like uses), the library's file
// sink writes to an open local file.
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
