// The sink of a device transfer: every chunk of the writer is appended to the router's object
// with "STOR APP", deletions become "KILL SECTION name" and "KILL name".
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/core/mltypes.h"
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
