// File-transfer client over SPX.
#include "msglib/net/sftp.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "msglib/core/mlmem.h"
#include "msglib/core/mlstream.h"
#include "msglib/core/texthelpers.h"
#include "msglib/net/mlframe.h"
#include "msglib/password.h"

namespace {

// The task whose replies SftpExpect may wait for, and the callback that takes them. It spares the
// command functions a callback parameter, but only one task can be bound at a time.
struct BoundWait {
    ML_TASK* task = nullptr;
    SPX_RECEIVE_CALLBACK receive = nullptr;
};
BoundWait g_bound;

// Shared by all tasks: a pointer from SftpTakeLine holds good only until the next call of it. The
// extra byte is for the NUL.
char g_line[SFTP_LINE_MAX + 1];

bool HasStream(const ML_TASK* task) { return task && task->stream; }

// Consumes the reply at the read position: its text up to and with its NUL, and any CR, LF
// and NUL bytes behind it. A reply without its NUL takes everything unread, so a wait can
// never spin on it.
void SkipReply(ML_TASK* task)
{
    STREAM_BUFFER* s = task->stream;
    const u8* p = s->data + s->readPosition;
    u32 n = 0;
    // With "+ok", NUL, CR, LF, "-x", NUL unread, this loop passes 3 bytes and the next one 3 more,
    // which leaves "-x" as the next reply.
    while (n < s->unread && p[n] != 0) {
        ++n;
    }
    while (n < s->unread && (p[n] == 0 || p[n] == '\r' || p[n] == '\n')) {
        ++n;
    }
    s->readPosition += n;
    s->unread -= n;
}

} // namespace

// Must come before SftpExpect and the functions built on it, SftpLogin included. A new binding
// replaces the old one.
void SftpBind(ML_TASK* task, SPX_RECEIVE_CALLBACK receive)
{
    g_bound.task = task;
    g_bound.receive = receive;
}

void SftpUnbind(ML_TASK* task)
{
    // Only the bound task can clear the binding, so ending one transfer leaves another's in place.
    if (g_bound.task == task) {
        g_bound = BoundWait{};
    }
}

// Never returns 0: a positive reply that was not the expected one is a failure too. The two fixed
// texts are compared whole, while " not found" may stand anywhere in a reply that begins with a
// minus.
u32 SftpClassifyReply(const char* line)
{
    if (TextEqualNoCase(line, "-Not logged in")) {
        return ML_ERR_LOGIN;
    }
    if (TextEqualNoCase(line, "-could not allocate space")) {
        return ML_ERR_TOO_LARGE;
    }
    if (line[0] != '-') {
        return ML_ERR_SFTP;
    }
    if (std::strstr(line, " not found")) {
        return ML_ERR_UNKNOWN_SECTION;
    }
    return ML_ERR_SFTP;
}

// Copies the reply without consuming it; SkipReply does that separately. Text beyond SFTP_LINE_MAX
// is left out of the copy, and an absent stream or no unread data gives an empty line.
const char* SftpTakeLine(ML_TASK* task)
{
    g_line[0] = 0;
    if (!HasStream(task)) {
        return g_line;
    }
    const STREAM_BUFFER* s = task->stream;
    const u8* p = s->data + s->readPosition;
    u32 n = 0;
    while (n < s->unread && n < SFTP_LINE_MAX && p[n] != 0) {
        g_line[n] = static_cast<char>(p[n]);
        ++n;
    }
    g_line[n] = 0;
    return g_line;
}

// Appends one SPX message to the stream of the task that owns the connection. The result is meant
// for the reply-status word: 0 for data taken, ML_REPLY_WAITING for a message to ignore, anything
// else to end the wait.
u32 SftpOnData(u32 result, SPX_BUFFER* buffer)
{
    if (result == IPX_ERR_TIMEOUT) {
        return result;
    }
    if (!buffer) {
        return ML_REPLY_WAITING;
    }
    u16 connection = 0;
    // Bytes 34 and 35 of the SPX header are the destination connection id. They are copied in the
    // order they stand, without a swap, unlike the length field read below.
    std::memcpy(&connection, buffer->header + 34, sizeof connection);
    ML_TASK* task = MLFindStreamTask(connection);
    if (!task) {
        return ML_REPLY_WAITING;
    }
    // The router ended the connection: nothing more will come, so the transfer ends now
    // rather than at the inactivity limit.
    if (buffer->header[31] == SPX_DS_TERMINATE) {
        return ML_ERR_NO_STREAM;
    }
    // The IPX length field counts the headers too. Both bounds are needed: a smaller value would
    // wrap the subtraction below, a larger one would copy more than a message can hold.
    u16 length = MLGetBE16(buffer->header + 2);
    if (length < SPX_HEADER_SIZE || length > SPX_HEADER_SIZE + SPX_MAX_DATA) {
        return ML_ERR_OVERRUN;
    }
    u32 n = length - SPX_HEADER_SIZE;
    STREAM_BUFFER* s = task->stream;
    // Data beyond the announced size end the transfer rather than pass as part of the object.
    if (task->sftpState == SFTP_STATE_DATA && static_cast<unsigned long long>(s->unread) + n > task->streamCount) {
        return ML_ERR_OVERRUN;
    }
    // Makes room for n bytes without counting them; unread grows only after the copy.
    if (StreamBufferAppend(s, n) != 0) {
        return ML_ERR_OVERRUN;
    }
    std::memcpy(s->data + s->readPosition + s->unread, buffer->data, n);
    s->unread += n;
    return 0;
}

// With flag 0 it returns at once if anything is unread, and otherwise waits until something is.
// With flag 1 it waits for one more message whatever is unread.
u32 SftpPump(ML_TASK* task, u16 flag, SPX_RECEIVE_CALLBACK receive, u32* replyStatus)
{
    if (!HasStream(task) || !receive || !replyStatus || task->spxSlot == ML_NO_SPX_SLOT) {
        return ML_ERR_NO_STREAM;
    }
    for (;;) {
        if (flag == 0 && task->stream->unread != 0) {
            return 0;
        }
        *replyStatus = ML_REPLY_WAITING;
        // The word was reset just above, so the status of an earlier message cannot pass for a new
        // one. The receive callback has to change it, or SpxReceive has to fail, for this loop to
        // end.
        while (*replyStatus == ML_REPLY_WAITING) {
            u32 r = SpxReceive(task->spxSlot, receive);
            if (r != 0) {
                return MLDriverError(r, r);
            }
        }
        // A message that could not be taken ends the wait with its reason.
        if (*replyStatus != 0) {
            return *replyStatus;
        }
        if (flag == 1) {
            return 0;
        }
    }
}

// The length must include the closing NUL, which is part of the command on the wire. SpxSend
// failures are all reported as ML_ERR_SFTP, a cancellation among them.
u32 SftpSendCommand(ML_TASK* task, const void* text, u16 length)
{
    if (!task || task->spxSlot == ML_NO_SPX_SLOT) {
        return ML_ERR_SFTP;
    }
    return SpxSend(task->spxSlot, text, length, 1, 0, task->cancelCheck) == 0 ? 0u : static_cast<u32>(ML_ERR_SFTP);
}

namespace {

// True when the unread bytes hold a whole reply: its text up to its NUL.
bool ReplyComplete(const ML_TASK* task)
{
    const STREAM_BUFFER* s = task->stream;
    return s->unread != 0 && std::memchr(s->data + s->readPosition, 0, s->unread) != nullptr;
}

// Waits until a whole reply is unread: a reply may arrive split over several messages. The
// wait ends with the connection's inactivity limit like any other.
u32 AwaitReply(ML_TASK* task, u16 firstWait, SPX_RECEIVE_CALLBACK receive, u32* replyStatus)
{
    u32 r = SftpPump(task, firstWait, receive, replyStatus);
    while (r == 0 && !ReplyComplete(task)) {
        // Flag 1 is essential here: part of a reply is already unread, so flag 0 would return at
        // once and the loop would spin without receiving.
        r = SftpPump(task, 1, receive, replyStatus);
    }
    return r;
}

} // namespace

// Takes exactly one reply and compares only its beginning, ignoring case. The reply is consumed
// whether it matched or not, so the next command does not meet it again.
u32 SftpExpect(ML_TASK* task, const char* expected, u16 firstWait)
{
    if (!HasStream(task) || g_bound.task != task) {
        return ML_ERR_SFTP;
    }
    u32 r = AwaitReply(task, firstWait, g_bound.receive, task->replyStatus);
    if (r != 0) {
        return r;
    }
    const char* line = SftpTakeLine(task);
    // Works on the copy in g_line, which stays intact when SkipReply moves the read position.
    u32 result = TextStartsNoCase(line, expected) ? 0u : SftpClassifyReply(line);
    SkipReply(task);
    return result;
}

u32 SftpCommand(ML_TASK* task, const char* command, const char* expected)
{
    if (SftpSendCommand(task, command, static_cast<u16>(std::strlen(command) + 1)) != 0) {
        return ML_ERR_NO_STREAM;
    }
    return SftpExpect(task, expected, 0);
}

namespace {

// Formats "VERB name" or "VERB SECTION name" into buffer: false for a null or too long name.
bool FormatNamed(char* buffer, const char* verb, u16 wholeObject, const char* name)
{
    if (!name) {
        return false;
    }
    int n = std::snprintf(buffer, SFTP_COMMAND_SIZE, wholeObject ? "%s %s" : "%s SECTION %s", verb, name);
    // snprintf returns the length the full text would have had, so a value of SFTP_COMMAND_SIZE or
    // more means it was cut.
    return n > 0 && n < SFTP_COMMAND_SIZE;
}

} // namespace

// Sends without waiting for a reply, because the answer is a size rather than a "+" line;
// SftpReadCount has to be called next to take it.
u32 SftpRetr(ML_TASK* task, u16 wholeObject, const char* name)
{
    char command[SFTP_COMMAND_SIZE];
    if (!FormatNamed(command, "RETR", wholeObject, name)) {
        return ML_ERR_SFTP;
    }
    return SftpSendCommand(task, command, static_cast<u16>(std::strlen(command) + 1));
}

// The 5 bytes are the four letters and the NUL. What follows is object data, so no reply is
// awaited here.
u32 SftpSendCmd(ML_TASK* task) { return SftpSendCommand(task, "SEND", 5); }

u32 SftpStop(ML_TASK* task) { return SftpCommand(task, "STOP", "+"); }

u32 SftpKill(ML_TASK* task, u16 wholeObject, const char* name)
{
    char command[SFTP_COMMAND_SIZE];
    if (!FormatNamed(command, "KILL", wholeObject, name)) {
        return ML_ERR_SFTP;
    }
    return SftpCommand(task, command, "+");
}

u32 SftpSize(ML_TASK* task, u16 size)
{
    char command[SFTP_COMMAND_SIZE];
    std::snprintf(command, sizeof command, "SIZE %u", static_cast<unsigned>(size));
    return SftpCommand(task, command, "+");
}

u32 SftpSendData(ML_TASK* task, const void* data, u16 length)
{
    if (!task || task->spxSlot == ML_NO_SPX_SLOT) {
        return ML_ERR_SFTP;
    }
    const u8* p = static_cast<const u8*>(data);
    u16 left = length;
    // Runs at least once, so a length of 0 still sends one empty message. A length of SPX_MAX_DATA
    // + 10 goes out as a full piece and one of 10 bytes, and a single "+Saved" answers them all.
    do {
        u16 piece = left < SPX_MAX_DATA ? left : SPX_MAX_DATA;
        u32 r = SpxSend(task->spxSlot, p, piece, 1, 0, task->cancelCheck);
        if (r != 0) {
            return r;
        }
        p += piece;
        left = static_cast<u16>(left - piece);
    } while (left > 0);
    return SftpExpect(task, "+Saved", 0);
}

u32 SftpReadCount(ML_TASK* task, SPX_RECEIVE_CALLBACK receive, u32* replyStatus)
{
    u32 r = AwaitReply(task, 0, receive, replyStatus);
    if (r != 0) {
        return r;
    }
    const char* line = SftpTakeLine(task);
    if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
        return SftpClassifyReply(line);
    }
    // Digits up to the first other character; a size beyond what the library accepts (or one
    // that would wrap) ends the retrieval before anything is allocated.
    unsigned long long value = 0;
    // The limit is tested after each digit, so the value never grows far enough to wrap. "1024 x"
    // is read as 1, 10, 102, 1024 and stops at the space.
    for (const char* p = line; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + static_cast<unsigned long long>(*p - '0');
        if (value > SFTP_MAX_OBJECT) {
            SkipReply(task);
            return ML_ERR_TOO_LARGE;
        }
    }
    task->streamCount = static_cast<u32>(value);
    SkipReply(task);
    return 0;
}

u32 SftpWaitData(ML_TASK* task, SPX_RECEIVE_CALLBACK receive, u32* replyStatus)
{
    // Flag 1, because the data of earlier calls is still unread and flag 0 would return without
    // receiving.
    return SftpPump(task, 1, receive, replyStatus);
}

// One step of a retrieval per call, with task->sftpState as the memory between calls. A failing
// step leaves the state as it was. An empty object goes from SFTP_STATE_SIZE_READ straight to
// SFTP_STATE_DONE with STOP in place of SEND.
u32 SftpReceive(ML_TASK* task, SPX_RECEIVE_CALLBACK receive, u16 wholeObject, const char* name)
{
    if (!HasStream(task)) {
        return ML_ERR_BAD_TASK_ID;
    }
    u32 r = 0;
    switch (task->sftpState) {
    case SFTP_STATE_START:
        StreamBufferReset(task);
        if ((r = SftpRetr(task, wholeObject, name)) != 0) {
            return r;
        }
        if ((r = SftpReadCount(task, receive, task->replyStatus)) != 0) {
            return r;
        }
        task->sftpState = SFTP_STATE_SIZE_READ;
        return 0;
    case SFTP_STATE_SIZE_READ:
        if (task->streamCount > 0) {
            // Room is made before SEND, so a failed reservation ends the retrieval before the
            // object is asked for.
            if ((r = StreamBufferReserve(task)) != 0) {
                return r;
            }
            // Anything left from the size reply would otherwise be counted as object data in the
            // next state.
            StreamBufferReset(task);
            task->stream->data[task->stream->capacity] = 0; // the NUL behind the data area
            if ((r = SftpSendCmd(task)) != 0) {
                return r;
            }
            task->sftpState = SFTP_STATE_DATA;
            return 0;
        }
        if ((r = SftpStop(task)) != 0) {
            return r;
        }
        task->sftpState = SFTP_STATE_DONE;
        return 0;
    case SFTP_STATE_DATA:
        if ((r = SftpWaitData(task, receive, task->replyStatus)) != 0) {
            return r;
        }
        // The unread count doubles as the progress of the transfer, so the bytes must stay unread
        // in the buffer until ML_END_OF_LIST.
        if (task->stream->unread >= task->streamCount) {
            task->sftpState = SFTP_STATE_DONE;
            return ML_END_OF_LIST;
        }
        return ML_MORE_DATA;
    default:
        return 0;
    }
}

// Connects, then sends user name and encoded password in one message and checks the replies in
// turn. The task must be bound with SftpBind beforehand.
u32 SftpLogin(ML_TASK* task, const char* extra)
{
    if (!task) {
        return ML_ERR_BAD_TASK_ID;
    }
    // Limited rather than cut: 70000 becomes 65535, where a plain cast would give 4464.
    u16 timeOut = static_cast<u16>(task->timeOut > 0xFFFF ? 0xFFFF : task->timeOut);
    u16 slot = 0;
    u16 connection = 0;
    if (SpxConnect(&task->address, 1, timeOut, task->cancelCheck, SFTP_BUFFERS, &slot, &connection) != 0) {
        return ML_ERR_NO_STREAM;
    }
    // Stored before anything else can fail. The failures below do not close the connection;
    // whoever ends the task does so through this slot.
    task->spxSlot = slot;
    task->spxConnection = connection;

    char user[ML_CREDENTIALS_SIZE];
    char password[ML_PASSWORD_MAX + 1];
    if (MLUnpackCredentials(task->community, user, sizeof user, password, sizeof password) != 0) {
        TextWipe(password, sizeof password);
        return ML_ERR_LOGIN;
    }
    char form[ML_SCRAMBLED_TEXT_SIZE] = {};
    u16 formLength = PasswordEncode(VERSION_3, password, form);
    // The plain password is wiped as soon as its encoded form exists, before the result is even
    // looked at.
    TextWipe(password, sizeof password);
    if (formLength == 0) {
        return ML_ERR_LOGIN;
    }

    u8 message[SPX_MAX_DATA + 1];
    std::size_t userLength = std::strlen(user);
    std::size_t extraLength = extra ? std::strlen(extra) + 1 : 0;
    // The 38 bytes are "USER " (5), a NUL, "PASS " (5), the encoded password (26) and its NUL. A
    // user name of 5 letters without extra text makes 43.
    std::size_t length = userLength + 38 + extraLength;
    if (length > SPX_MAX_DATA) {
        TextWipe(form, sizeof form);
        return ML_ERR_SFTP;
    }
    u8* p = message;
    std::memcpy(p, "USER ", 5);
    p += 5;
    std::memcpy(p, user, userLength + 1);
    p += userLength + 1;
    std::memcpy(p, "PASS ", 5);
    p += 5;
    // A fixed 26 bytes whatever formLength says; the array was zeroed, so a shorter form is filled
    // up with NULs.
    std::memcpy(p, form, 26);
    p += 26;
    *p++ = 0;
    if (extra) {
        std::memcpy(p, extra, extraLength);
    }
    u32 r = SftpSendCommand(task, message, static_cast<u16>(length));
    TextWipe(message, sizeof message);
    TextWipe(form, sizeof form);
    if (r != 0) {
        return ML_ERR_SFTP;
    }
    // The replies are taken in this order and the first mismatch ends the login. They may share
    // one message, since SftpExpect consumes one at a time and leaves the rest unread.
    for (const char* expected : {"+Korva SFTP Service", "+Password?", "!Logged in"}) {
        if ((r = SftpExpect(task, expected, 0)) != 0) {
            return r;
        }
    }
    return 0;
}

// Three exchanges in a fixed order: the object's name, the size, then the data. Each is attempted
// only if the one before got its expected reply, and the first failure is returned.
u32 SftpUploadChunk(ML_TASK* task, const char* text, u16 length, const char* objectName)
{
    if (!task) {
        return ML_ERR_BAD_TASK_ID;
    }
    char command[SFTP_COMMAND_SIZE];
    if (!objectName) {
        return ML_ERR_SFTP;
    }
    std::snprintf(command, sizeof command, "STOR APP %s", objectName);
    u32 r = SftpCommand(task, command, "+Will");
    if (r == 0) {
        r = SftpSize(task, length);
    }
    if (r == 0) {
        r = SftpSendData(task, text, length);
    }
    return r;
}

// Drops replies until one equals the expected text as a whole, not just at its start as in
// SftpExpect. It takes the callback and status word as parameters, so it needs no binding.
u32 SftpSkipToLine(ML_TASK* task, const char* expected, SPX_RECEIVE_CALLBACK receive, u32* replyStatus)
{
    for (;;) {
        u32 r = AwaitReply(task, 0, receive, replyStatus);
        if (r != 0) {
            return r;
        }
        const char* line = SftpTakeLine(task);
        if (TextEqualNoCase(line, expected)) {
            SkipReply(task);
            return 0;
        }
        // A reply that begins with a minus ends the search, since the expected line may never
        // follow. It is classified from the copy and then consumed.
        if (line[0] == '-') {
            r = SftpClassifyReply(line);
            SkipReply(task);
            return r;
        }
        SkipReply(task);
    }
}
