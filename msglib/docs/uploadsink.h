// The sinks of a device transfer: the upload, where every chunk of the writer is appended to
// the router's object with "STOR APP" and deletions become "KILL SECTION name" and "KILL name";
// and the staging sink that holds a whole document until it is known to be good.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"
#include "msglib/text/textsink.h"

// "CONFIG" for a configuration; "USERS" for user-list kind 3, "ALL_USER" for other kinds.
const char* SftpObjectName(u16 objectKind, u16 documentKind);

class SftpUploadSink : public TextSink {
public:
    explicit SftpUploadSink(ML_TASK* task) : task_(task) {}
    bool IsFile() const override { return false; }
    u32 Write(const char* text, u32 length, u16 objectKind) override;
    u32 DeleteSection(const char* name) override;
    u32 DeleteObject(const char* name) override;

private:
    ML_TASK* task_;
};

// Holds what a writer sends to an upload (chunks and deletions, in order) so that nothing
// reaches the router before the whole document was written; Replay then hands it on as the
// writer gave it.
class StagedTextSink : public TextSink {
public:
    bool IsFile() const override { return false; }
    u32 Write(const char* text, u32 length, u16 objectKind) override;
    u32 DeleteSection(const char* name) override;
    u32 DeleteObject(const char* name) override;
    // Hands every step on to the sink in order: 0, or the first failure.
    u32 Replay(TextSink& to) const;

private:
    enum class Kind { Write, DeleteSection, DeleteObject };
    struct Step {
        Kind kind;
        u16 objectKind;
        std::string text; // the chunk, or the name to delete
    };
    u32 Keep(Kind kind, u16 objectKind, const char* text, std::size_t length);
    std::vector<Step> steps_;
};
