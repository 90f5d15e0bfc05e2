// The upload sink of a device transfer, over the file-transfer client.
#include "msglib/docs/uploadsink.h"

#include "msglib/net/sftp.h"
#include "msglib/text/textcodec.h"

const char* SftpObjectName(u16 objectKind, u16 documentKind)
{
    if (objectKind != TEXT_OBJECT_USER_LIST) {
        return "CONFIG";
    }
    return documentKind == TEXT_KIND_USERS_3 ? "USERS" : "ALL_USER";
}

u32 SftpUploadSink::Write(const char* text, u32 length, u16 objectKind)
{
    if (length > 0xFFFF) {
        return ML_ERR_OVERRUN;
    }
    return SftpUploadChunk(task_, text, static_cast<u16>(length), SftpObjectName(objectKind, task_->variant));
}

u32 SftpUploadSink::DeleteSection(const char* name) { return SftpKill(task_, 0, name); }

u32 SftpUploadSink::DeleteObject(const char* name) { return SftpKill(task_, 1, name); }
