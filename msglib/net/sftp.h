// File-transfer client over SPX (commands in the manner of RFC 913) to a router's stream socket
// 0x829E.
//
// A stream task logs in, retrieves a named object into its stream buffer, appends generated
// text chunk by chunk ("STOR APP"), and deletes objects or sections ("KILL").
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"
#include "msglib/net/spx.h"

constexpr u16 SFTP_LINE_MAX = 512;        // reply line: 512 characters and a NUL
constexpr u16 SFTP_COMMAND_SIZE = 514;    // command buffer of RETR / KILL / STOR / SIZE
constexpr u16 SFTP_BUFFERS = 6;           // SPX message buffers of a connection
// The largest object a router may announce. A larger (or unreadable) size ends the retrieval
// with 0x802F before anything is allocated.
constexpr u32 SFTP_MAX_OBJECT = 16u * 1024u * 1024u;

// Client states (task->sftpState).
enum : u16 {
    SFTP_STATE_START = 0,
    SFTP_STATE_SIZE_READ = 1,
    SFTP_STATE_DATA = 2,
    SFTP_STATE_DONE = 3,
};

// The receive callback that waits of this task use (set by the transfer before its log-in),
// and its release. Unbinding a task that is not bound does nothing.
void SftpBind(ML_TASK* task, SPX_RECEIVE_CALLBACK receive);
void SftpUnbind(ML_TASK* task);

// Connects (1 try, the task's time-out and cancel check, 6 buffers) and logs in with the
// task's credential block. extra (or null) is sent after the password. 0, 0x8025 when the
// connection cannot be made, 0x8026 when the log-in message cannot be sent, 0x8029 when the
// community is no credential block, or the classification of an unexpected reply.
u32 SftpLogin(ML_TASK* task, const char* extra);
// One step of a retrieval (see the states): 0 while it goes on, 0x8023 while data still
// arrive, 0x8022 once the whole object is in the stream buffer, or a failure.
u32 SftpReceive(ML_TASK* task, SPX_RECEIVE_CALLBACK receive, u16 wholeObject, const char* name);
// Appends one chunk to the named object ("STOR APP", "SIZE", the data).
u32 SftpUploadChunk(ML_TASK* task, const char* text, u16 length, const char* objectName);

u32 SftpSendCommand(ML_TASK* task, const void* text, u16 length);
u32 SftpCommand(ML_TASK* task, const char* command, const char* expected);
u32 SftpRetr(ML_TASK* task, u16 wholeObject, const char* name);
u32 SftpSendCmd(ML_TASK* task);
u32 SftpStop(ML_TASK* task);
u32 SftpKill(ML_TASK* task, u16 wholeObject, const char* name);
u32 SftpSize(ML_TASK* task, u16 size);
u32 SftpSendData(ML_TASK* task, const void* data, u16 length);
u32 SftpExpect(ML_TASK* task, const char* expected, u16 firstWait);
u32 SftpPump(ML_TASK* task, u16 flag, SPX_RECEIVE_CALLBACK receive, u32* replyStatus);
u32 SftpReadCount(ML_TASK* task, SPX_RECEIVE_CALLBACK receive, u32* replyStatus);
u32 SftpWaitData(ML_TASK* task, SPX_RECEIVE_CALLBACK receive, u32* replyStatus);
u32 SftpSkipToLine(ML_TASK* task, const char* expected, SPX_RECEIVE_CALLBACK receive, u32* replyStatus);

// Reply line -> result code: 0x8029, 0x802F, 0x803A or 0x8026 (never 0).
u32 SftpClassifyReply(const char* line);
// Copies the reply at the stream's read position into the line buffer (it stays unread).
const char* SftpTakeLine(ML_TASK* task);
// SPX receive handling of stream tasks: appends the message to its task's stream buffer.
// 525 unchanged; -1 (0xFFFFFFFF) when no task owns the connection; 0x8025 for the router's
// terminate; 0x8027 when the data do not fit the buffer or go beyond the announced size; 0.
u32 SftpOnData(u32 result, SPX_BUFFER* buffer);
