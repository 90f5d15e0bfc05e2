// The sinks of a device transfer: the upload over the file-transfer client, and staging.
#include "msglib/docs/uploadsink.h"

#include <cstring>
#include <new>

#include "msglib/net/sftp.h"
#include "msglib/text/textcodec.h"

// Two sinks take the same write and delete calls: one passes each straight to the task's
// file-transfer client, the other stores them as steps and sends nothing. Replay later repeats the
// stored steps against another sink, so a document can be staged in full and then go out through
// the upload sink. Results are 0 or an error code.
const char* SftpObjectName(u16 objectKind, u16 documentKind)
{
    if (objectKind != TEXT_OBJECT_USER_LIST) {
        return "CONFIG";
    }
    return documentKind == TEXT_KIND_USERS_3 ? "USERS" : "ALL_USER";
}

u32 SftpUploadSink::Write(const char* text, u32 length, u16 objectKind)
{
    // The client takes the length as a u16: 65536 would become 0 in the cast below.
    if (length > 0xFFFF) {
        return ML_ERR_OVERRUN;
    }
    return SftpUploadChunk(task_, text, static_cast<u16>(length), SftpObjectName(objectKind, task_->variant));
}

u32 SftpUploadSink::DeleteSection(const char* name) { return SftpKill(task_, 0, name); }

u32 SftpUploadSink::DeleteObject(const char* name) { return SftpKill(task_, 1, name); }

u32 StagedTextSink::Keep(Kind kind, u16 objectKind, const char* text, std::size_t length)
{
    // Copying the text and growing the vector can both throw; callers expect a result code
    // instead.
    try {
        steps_.push_back({kind, objectKind, std::string(text, length)});
    } catch (const std::bad_alloc&) {
        return ML_ERR_NO_MEMORY;
    }
    return 0;
}

u32 StagedTextSink::Write(const char* text, u32 length, u16 objectKind)
{
    return Keep(Kind::Write, objectKind, text, length);
}

u32 StagedTextSink::DeleteSection(const char* name)
{
    // A null name is turned down here because strlen needs a real string.
    return name ? Keep(Kind::DeleteSection, 0, name, std::strlen(name)) : static_cast<u32>(ML_ERR_SFTP);
}

u32 StagedTextSink::DeleteObject(const char* name)
{
    return name ? Keep(Kind::DeleteObject, 0, name, std::strlen(name)) : static_cast<u32>(ML_ERR_SFTP);
}

u32 StagedTextSink::Replay(TextSink& to) const
{
    for (const Step& s : steps_) {
        u32 r = 0;
        switch (s.kind) {
        case Kind::Write: r = to.Write(s.text.data(), static_cast<u32>(s.text.size()), s.objectKind); break;
        case Kind::DeleteSection: r = to.DeleteSection(s.text.c_str()); break;
        case Kind::DeleteObject: r = to.DeleteObject(s.text.c_str()); break;
        }
        // Steps before the failure have already taken effect in the target. The stored steps stay,
        // so another Replay begins again at the first one.
        if (r != 0) {
            return r;
        }
    }
    return 0;
}
