// Document transfer handlers (atoms 55 to 62), installed into the handler tables.
#include "msglib/docs/mltransfers.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/docs/cfgdoc.h"
#include "msglib/docs/uploadsink.h"
#include "msglib/docs/userdoc.h"
#include "msglib/net/mlframe.h"
#include "msglib/net/sftp.h"
#include "msglib/text/listsect.h"
#include "msglib/text/textcodec.h"
#include "msglib/text/textsink.h"

// Runs transfers of user lists and configurations as resumable tasks, between the caller's records
// and either a device or a local file. A start handler has Create build a task with a
// TRANSFER_STATE in its extra block, and MLRunStreamTask then drives a step function that does one
// stage per call, chosen by task->state. Downloads log in, receive and parse; uploads write into a
// staging sink that is replayed to the device last; file writes go to a temporary file that is
// renamed at the end. Guarded passes each step's answer through Settle, which commits or discards
// the work once the task stops. The current text transfer and the two reply-status words are
// shared by the tasks, so a task's hold on the transfer must be given up when it ends.
u32 g_userListReplyStatus = 0;
u32 g_cfgReplyStatus = 0;

namespace {

constexpr std::size_t kPathMax = 4096;

// Values of task->state between ML_STATE_START and ML_STATE_FINISHED. Device and file transfers
// share some of them: CfgFromDevice and CfgFromFile both parse in ST_CFG_PARSE. ML_STATE_FINISHED
// must stay distinct from these, because the step functions handle it in their default case.
enum : u16 {
    ST_LOGGED_IN_CFG_GET = 1,
    ST_CFG_FILE_READ = 2,
    ST_CFG_PARSE = 3,
    ST_CFG_WRITE = 4,
    ST_CFG_KEPT = 5,
    ST_USER_RECEIVE = 9,
    ST_USER_PARSE = 10,
    ST_USER_WRITE = 11,
    ST_USER_KEPT = 12,
    ST_USER_FILE_READ = 13,
    ST_USER_FILE_PARSE = 14,
    ST_SEND_STAGED = 15,
};

// What a transfer task keeps in its extra block beyond the task record.
struct TRANSFER_STATE {
    ML_TASK_STEP step;                 // the step function the task runs
    // Raw storage for the sinks, which placement new builds only on the paths that need them.
    // Because it lies in the task's extra block, a sink stays at the same address from one step to
    // the next.
    alignas(SftpUploadSink) unsigned char uploadSink[sizeof(SftpUploadSink)];
    alignas(FileTextSink) unsigned char fileSink[sizeof(FileTextSink)];
    alignas(StagedTextSink) unsigned char stagedSink[sizeof(StagedTextSink)];
    StagedTextSink* staged;            // a send to a device: the document until it is whole
    TextSink* sink;
    ML_RECORD_CALLBACK callerCallback; // the request's record callback
    u8 askedForUser;                   // the writer asked the caller for a user
    u8 noUserAtFirstAsk;               // and the caller answered end of list at once
    char finalPath[kPathMax];          // local writes: the file to replace
    // The longest accepted name has 4095 characters; the suffix .XXXXXX adds 7 and the terminator
    // 1, which makes 4103 of the 4104 bytes here.
    char tempPath[kPathMax + 8];       // and the temporary file written first
};

TRANSFER_STATE* StateOf(ML_TASK* task) { return static_cast<TRANSFER_STATE*>(task->extra); }

// A range test, so the user-list atoms must stay contiguous, with no configuration atom between
// them: 58 counts as a user atom and 59 does not.
bool IsUserAtom(u8 atom) { return atom >= ATOM_USER_LIST && atom <= ATOM_USER_FILE_V4; }

// Watches the caller's answers to the user-list writer, so that a list the caller really
// gave as empty can still replace the device's users.
u32 WatchUserItems(u32 result, void* record)
{
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    TRANSFER_STATE* st = tx.task ? StateOf(tx.task) : nullptr;
    if (!st || !st->callerCallback) {
        return ML_END_OF_LIST;
    }
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(record);
    // Worked out before the callback runs, since the callback gets the same item and may fill in
    // its record. An ask is a user item without a record, passed with result 0.
    bool ask = result == 0 && item && item->dataTag == TAG_USER && !item->record;
    u32 answer = st->callerCallback(result, record);
    // Only the first ask counts. A caller that gives two users and then ends the list leaves
    // noUserAtFirstAsk at 0, while one that answers ML_END_OF_LIST at once sets it to 1.
    if (ask && !st->askedForUser) {
        st->askedForUser = 1;
        st->noUserAtFirstAsk = answer == ML_END_OF_LIST ? 1 : 0;
    }
    return answer;
}

// Selects the text sink and the reply-status word of the task's family.
u32 BeginTransfer(ML_TASK* task, TextSink* sink)
{
    TRANSFER_STATE* st = StateOf(task);
    bool users = IsUserAtom(task->atom);
    task->replyStatus = users ? &g_userListReplyStatus : &g_cfgReplyStatus;
    st->sink = sink;
    // Kept here because WatchUserItems may take the callback's place in the transfer and has to
    // forward to it.
    st->callerCallback = task->itemCallback;
    u32 r = TextSinkBegin(TextCurrentTransfer(), task, sink, TextKindQuoting(task->variant));
    if (r != 0) {
        return r;
    }
    // Only user lists sent to a device need watching. Downloads and file reads pass a null sink,
    // and a file is replaced as a whole, so an empty list needs no deletion there.
    if (users && sink && !sink->IsFile() && st->callerCallback) {
        TextCurrentTransfer().itemCallback = WatchUserItems;
    }
    SftpBind(task, users ? UserListReplyStatus : CfgReplyStatus);
    return 0;
}

TextSink* UploadSink(ML_TASK* task)
{
    return new (StateOf(task)->uploadSink) SftpUploadSink(task);
}

// Local file reads: open, measure, size the stream buffer. The empty file finishes at once.
u32 OpenForRead(ML_TASK* task, u16 nextState)
{
    task->file = std::fopen(task->fileName ? task->fileName : "", "rb");
    if (!task->file) {
        return ML_ERR_FILE_OPEN;
    }
    long size = -1;
    // If the seek fails, size stays -1 and is refused below together with a failed ftell.
    // Returning with the file still open is fine here, since Settle has Discard close it on an
    // error.
    if (std::fseek(task->file, 0, SEEK_END) == 0) {
        size = std::ftell(task->file);
    }
    if (size < 0 || static_cast<unsigned long>(size) > SFTP_MAX_OBJECT || std::fseek(task->file, 0, SEEK_SET) != 0) {
        return ML_ERR_FILE_OPEN;
    }
    task->streamCount = static_cast<u32>(size);
    // Settle treats ML_END_OF_LIST as a task that goes on, so the file stays open here. The next
    // step finds ML_STATE_FINISHED and answers ML_TASK_DONE, and Discard then closes the file. The
    // parser is not run, so the caller's record is left alone.
    if (size == 0) {
        task->state = ML_STATE_FINISHED;
        return ML_END_OF_LIST;
    }
    u32 r = StreamBufferReserve(task);
    if (r != 0) {
        return r;
    }
    task->state = nextState;
    return 0;
}

u32 ReadWhole(ML_TASK* task, u16 nextState)
{
    StreamBufferReset(task);
    STREAM_BUFFER* s = task->stream;
    s->data[s->capacity] = 0;
    u32 n = MLReadHuge(s->data, task->streamCount, task->file);
    // The error flag has to be read before fclose, which ends the life of the stream.
    bool failed = std::ferror(task->file) != 0;
    std::fclose(task->file);
    // Cleared so that Discard does not close the same stream a second time.
    task->file = nullptr;
    if (failed) {
        return ML_ERR_FILE_READ;
    }
    // Counts the bytes actually read, which can be fewer than the size measured in OpenForRead.
    s->unread = n;
    task->state = nextState;
    return 0;
}

// Local file writes: a temporary file beside the named one, owner-only (as mkstemp makes it).
u32 OpenForWrite(ML_TASK* task)
{
    TRANSFER_STATE* st = StateOf(task);
    const char* name = task->fileName;
    // Names of 4096 characters or more are refused rather than cut short, since a truncated path
    // could name a different file.
    if (!name || !*name || std::strlen(name) >= kPathMax) {
        return ML_ERR_FILE_OPEN;
    }
    std::snprintf(st->finalPath, sizeof st->finalPath, "%s", name);
    // Adding the suffix to the full name keeps both files in one folder and so normally on one
    // file system, which rename needs. mkstemp then overwrites the six X characters with the name
    // it really created.
    std::snprintf(st->tempPath, sizeof st->tempPath, "%s.XXXXXX", name);
    int fd = mkstemp(st->tempPath);
    if (fd < 0) {
        // An empty tempPath means that there is no temporary file; Discard and CommitFile both go
        // by it, so it must not keep the name of a file that was not created.
        st->tempPath[0] = 0;
        return ML_ERR_FILE_OPEN;
    }
    task->file = fdopen(fd, "wb");
    if (!task->file) {
        // When fdopen fails, the descriptor still belongs to this function. Once it succeeds,
        // fclose on the stream closes the descriptor as well.
        close(fd);
        unlink(st->tempPath);
        st->tempPath[0] = 0;
        return ML_ERR_FILE_OPEN;
    }
    return BeginTransfer(task, new (st->fileSink) FileTextSink(task->file));
}

// A finished write: the temporary file is flushed to disk and replaces the named file.
u32 CommitFile(ML_TASK* task)
{
    TRANSFER_STATE* st = StateOf(task);
    // Reads and device transfers have no temporary file and pass through here with success, so
    // Settle can call this for every finished task.
    if (!st->tempPath[0]) {
        return 0;
    }
    u32 r = 0;
    if (task->file) {
        // The order matters: fflush hands the stream's buffer to the system and fsync puts it on
        // disk, both before the rename. Renaming earlier could leave the named file incomplete
        // after a crash.
        if (std::fflush(task->file) != 0 || fsync(fileno(task->file)) != 0) {
            r = ML_ERR_OVERRUN;
        }
        // The stream is closed even when flushing failed, and an error that shows up only at the
        // close still prevents the rename.
        if (std::fclose(task->file) != 0 && r == 0) {
            r = ML_ERR_OVERRUN;
        }
        task->file = nullptr;
    }
    if (r == 0 && std::rename(st->tempPath, st->finalPath) != 0) {
        r = ML_ERR_FILE_OPEN;
    }
    if (r != 0) {
        unlink(st->tempPath);
    }
    // Cleared on both outcomes: after a rename the name is no longer ours, and after a failure the
    // file is already unlinked. The Discard that follows in Settle then finds nothing to remove.
    st->tempPath[0] = 0;
    return r;
}

// A failed or cancelled transfer: nothing of it stays behind.
void Discard(ML_TASK* task)
{
    TRANSFER_STATE* st = StateOf(task);
    if (task->file) {
        std::fclose(task->file);
        task->file = nullptr;
    }
    if (st && st->tempPath[0]) {
        unlink(st->tempPath);
        st->tempPath[0] = 0;
    }
}

// Lets go of what the task shares with others. The current transfer is ended only if it belongs to
// this task, so releasing a waiting task does not break off another one's transfer.
void ReleaseShared(ML_TASK* task)
{
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    if (tx.task == task) {
        TextSinkEnd(tx);
    }
    SftpUnbind(task);
    TRANSFER_STATE* st = StateOf(task);
    if (st && st->staged) {
        // The sink was built with placement new, so its destructor is called by hand and its
        // storage goes with the extra block. This comes after TextSinkEnd, so the transfer is not
        // left holding a destroyed sink. Clearing the pointer makes a second release harmless.
        st->staged->~StagedTextSink();
        st->staged = nullptr;
    }
}

// The state after the last writing step: a staged document still has to go to the device.
u16 AfterWriting(ML_TASK* task)
{
    return StateOf(task)->staged ? static_cast<u16>(ST_SEND_STAGED) : static_cast<u16>(ML_STATE_FINISHED);
}

// Sends the staged document to the device as the writers gave it.
u32 SendStaged(ML_TASK* task)
{
    TRANSFER_STATE* st = StateOf(task);
    // The upload sink is built only now, when the writers have finished without an error; until
    // this step no part of the document has gone to the device.
    u32 r = st->staged ? st->staged->Replay(*UploadSink(task)) : 0;
    if (r == 0) {
        task->state = ML_STATE_FINISHED;
    }
    return r;
}

void CloseConnection(ML_TASK* task)
{
    // Resetting the slot makes repeated calls harmless: ReceiveObject closes after the last block,
    // and ReleaseTransfer may call this again.
    if (task->spxSlot != ML_NO_SPX_SLOT) {
        SpxCloseGraceful(task->spxSlot);
        task->spxSlot = ML_NO_SPX_SLOT;
    }
}

// Every step's answer passes here: the end of a task (success, failure or cancel) releases
// the sink and either commits or discards the local file before the runner frees the task.
u32 Settle(ML_TASK* task, u32 r)
{
    // Three answers keep the task alive: 0, ML_END_OF_LIST and ML_MORE_DATA. Any other one ends
    // it, as does a cancel whatever the step answered.
    bool goesOn = r == 0 || r == ML_END_OF_LIST || r == ML_MORE_DATA;
    if (goesOn && !task->cancelled) {
        return r;
    }
    // A task cancelled during its last step is not committed, so the named file keeps its old
    // content. If the commit itself fails, its error replaces ML_TASK_DONE and reaches the caller.
    if (r == ML_TASK_DONE && !task->cancelled) {
        u32 c = CommitFile(task);
        if (c != 0) {
            r = c;
        }
    }
    Discard(task);
    ReleaseShared(task);
    return r;
}

// ---------------------------------------------------------------------------------------
// Step functions.

// The first step of a download: the transfer begun and the log-in sent; next receives.
u32 StartDownload(ML_TASK* task, u16 next)
{
    // Bound without a sink, because a download only reads text.
    u32 r = BeginTransfer(task, nullptr);
    if (r != 0) {
        return r;
    }
    r = SftpLogin(task, nullptr);
    task->sftpState = SFTP_STATE_START;
    task->state = next;
    return r;
}

// A step of receiving a document object; once it is whole the connection is closed and the
// task goes on to next.
u32 ReceiveObject(ML_TASK* task, SPX_RECEIVE_CALLBACK status, u16 object, u16 next)
{
    u32 r = SftpReceive(task, status, 1, SftpObjectName(object, task->variant));
    // Until the object is complete the state stays as it is, so the next call comes back here for
    // more data.
    if (task->sftpState == SFTP_STATE_DONE) {
        CloseConnection(task);
        task->state = next;
    }
    return r;
}

u32 UserListFromDevice(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START:
        return StartDownload(task, ST_USER_RECEIVE);
    case ST_USER_RECEIVE:
        return ReceiveObject(task, UserListReplyStatus, TEXT_OBJECT_USER_LIST, ST_USER_PARSE);
    case ST_USER_PARSE: {
        u32 r = 0;
        // An empty object leaves nothing to parse, and the task still finishes as a success.
        if (task->streamCount != 0) {
            r = UserTextParse(TextCurrentTransfer(), static_cast<USER_LIST_RECORD*>(task->callerBuffer));
        }
        task->state = ML_STATE_FINISHED;
        // A rejected line ends the list without an error; a lack of memory is a failure.
        return r == ML_ERR_NO_MEMORY ? r : ML_TASK_DONE;
    }
    default:
        return ML_TASK_DONE;
    }
}

u32 WriteUserDocument(ML_TASK* task, const USER_LIST_RECORD* baseline)
{
    TEXT_TRANSFER& tx = TextCurrentTransfer();
    auto* current = static_cast<USER_LIST_RECORD*>(task->callerBuffer);
    TRANSFER_STATE* st = StateOf(task);
    u32 r = UserTextWrite(tx, current, baseline);
    // Tested after UserTextWrite, because WatchUserItems sets the flag while the writer asks for
    // users. ToFile excludes local files, where the new document replaces the old one anyway.
    if (r == 0 && !tx.ToFile() && st->noUserAtFirstAsk && tx.sink) {
        // A list the caller gave as empty replaces the device's users as the first user would have.
        r = task->variant == TEXT_KIND_USERS_3 ? tx.sink->DeleteObject("Users") : tx.sink->DeleteSection("Users");
    }
    if (r == 0) {
        // Only TEXT_KIND_USERS_4 has a separate step for the retained text. The other kinds go
        // straight to AfterWriting, which means ST_SEND_STAGED for a device and ML_STATE_FINISHED
        // for a file.
        task->state = task->variant == TEXT_KIND_USERS_4 ? static_cast<u16>(ST_USER_KEPT) : AfterWriting(task);
    }
    return r;
}

// Last step of every write: the record's retained text, then the task is finished.
u32 WriteKept(ML_TASK* task, const KeptText& kept, u16 objectKind)
{
    u32 r = CfgWriteKept(TextCurrentTransfer(), kept, objectKind);
    if (r == 0) {
        task->state = AfterWriting(task);
    }
    return r;
}

u32 WriteUserKept(ML_TASK* task)
{
    return WriteKept(task, static_cast<USER_LIST_RECORD*>(task->callerBuffer)->kept, TEXT_OBJECT_USER_LIST);
}

// First step of a send to a device: the log-in. The writers write into the staging sink, so
// that a record they refuse leaves the device as it was.
u32 StartUpload(ML_TASK* task, u16 next)
{
    TRANSFER_STATE* st = StateOf(task);
    // Built before BeginTransfer, which takes it as its sink. Since staged is already set,
    // ReleaseShared destroys it if the transfer or the log-in fails.
    st->staged = new (st->stagedSink) StagedTextSink();
    u32 r = BeginTransfer(task, st->staged);
    if (r == 0) {
        r = SftpLogin(task, nullptr);
    }
    if (r == 0) {
        task->state = next;
    }
    return r;
}

u32 UserListToDevice(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START:
        return StartUpload(task, ST_USER_WRITE);
    case ST_USER_WRITE:
        // The second buffer is the baseline that the writer gets beside the current record.
        // UserListToFile passes null instead, as a file is written without one.
        return WriteUserDocument(task, static_cast<const USER_LIST_RECORD*>(task->secondCallerBuffer));
    case ST_USER_KEPT:
        return WriteUserKept(task);
    case ST_SEND_STAGED:
        return SendStaged(task);
    default:
        return ML_TASK_DONE;
    }
}

u32 UserListFromFile(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START: {
        u32 r = BeginTransfer(task, nullptr);
        return r != 0 ? r : OpenForRead(task, ST_USER_FILE_READ);
    }
    case ST_USER_FILE_READ:
        return ReadWhole(task, ST_USER_FILE_PARSE);
    case ST_USER_FILE_PARSE: {
        u32 r = UserTextParse(TextCurrentTransfer(), static_cast<USER_LIST_RECORD*>(task->callerBuffer));
        task->state = ML_STATE_FINISHED;
        // As in UserListFromDevice, a rejected line still counts as success and only a lack of
        // memory is reported. ParseConfig, by contrast, returns its parser's errors.
        return r == ML_ERR_NO_MEMORY ? r : ML_TASK_DONE;
    }
    default:
        return ML_TASK_DONE;
    }
}

u32 UserListToFile(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START: {
        u32 r = OpenForWrite(task);
        if (r == 0) {
            task->state = ST_USER_WRITE;
        }
        return r;
    }
    case ST_USER_WRITE:
        return WriteUserDocument(task, nullptr);
    case ST_USER_KEPT:
        return WriteUserKept(task);
    default:
        return ML_TASK_DONE;
    }
}

u32 ParseConfig(ML_TASK* task)
{
    auto* record = static_cast<CfgRecord*>(task->callerBuffer);
    u32 r = CfgTextParse(TextCurrentTransfer(), record);
    // Runs after a failed parse too, so the caller's record is normalised whatever the parser
    // answered.
    CfgNormalise(&record->data, 1);
    if (r == 0) {
        task->state = ML_STATE_FINISHED;
    }
    return r;
}

u32 CfgFromDevice(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START:
        return StartDownload(task, ST_LOGGED_IN_CFG_GET);
    case ST_LOGGED_IN_CFG_GET:
        return ReceiveObject(task, CfgReplyStatus, TEXT_OBJECT_CONFIG, ST_CFG_PARSE);
    case ST_CFG_PARSE:
        return ParseConfig(task);
    default:
        return ML_TASK_DONE;
    }
}

u32 WriteConfig(ML_TASK* task, const CfgRecord* baseline)
{
    u32 r = CfgTextWrite(TextCurrentTransfer(), static_cast<CfgRecord*>(task->callerBuffer), baseline);
    if (r == 0) {
        task->state = ST_CFG_KEPT;
    }
    return r;
}

u32 WriteConfigKept(ML_TASK* task)
{
    return WriteKept(task, static_cast<CfgRecord*>(task->callerBuffer)->kept, TEXT_OBJECT_CONFIG);
}

u32 CfgToDevice(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START:
        // Done once, in the start state, on the caller's own record and not on a copy, so
        // WriteConfig later works from the prepared data.
        CfgPrepareWrite(&static_cast<CfgRecord*>(task->callerBuffer)->data);
        return StartUpload(task, ST_CFG_WRITE);
    case ST_CFG_WRITE:
        return WriteConfig(task, static_cast<const CfgRecord*>(task->secondCallerBuffer));
    case ST_CFG_KEPT:
        return WriteConfigKept(task);
    case ST_SEND_STAGED:
        return SendStaged(task);
    default:
        return ML_TASK_DONE;
    }
}

u32 CfgFromFile(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START: {
        u32 r = BeginTransfer(task, nullptr);
        return r != 0 ? r : OpenForRead(task, ST_CFG_FILE_READ);
    }
    case ST_CFG_FILE_READ:
        return ReadWhole(task, ST_CFG_PARSE);
    case ST_CFG_PARSE:
        return ParseConfig(task);
    default:
        return ML_TASK_DONE;
    }
}

u32 CfgToFile(ML_TASK* task)
{
    switch (task->state) {
    case ML_STATE_START: {
        // Same preparation as in CfgToDevice; it takes place even if the file then cannot be
        // opened.
        CfgPrepareWrite(&static_cast<CfgRecord*>(task->callerBuffer)->data);
        u32 r = OpenForWrite(task);
        if (r == 0) {
            task->state = ST_CFG_WRITE;
        }
        return r;
    }
    case ST_CFG_WRITE:
        return WriteConfig(task, nullptr);
    case ST_CFG_KEPT:
        return WriteConfigKept(task);
    default:
        return ML_TASK_DONE;
    }
}

// Turns a step into a function of type ML_TASK_STEP that cannot skip Settle. The checks come first
// because the steps and Settle use the task and its extra block without testing them.
template <u32 (*Step)(ML_TASK*)>
u32 Guarded(ML_TASK* task)
{
    if (!task || !task->extra) {
        return ML_ERR_BAD_TASK_ID;
    }
    return Settle(task, Step(task));
}

// ---------------------------------------------------------------------------------------
// Handlers.

// The entry of a task in the scheduler: runs its step function.
u32 TransferEntry(const MLGetArgs& a)
{
    if (!a.task || !a.task->extra) {
        return ML_ERR_BAD_TASK_ID;
    }
    return MLRunStreamTask(a.task, StateOf(a.task)->step);
}

// Recognises a task of this module by its entry. The four get handlers and TransferEntry cover all
// eight forms, so a new form with another entry must be added here, or ReleaseTransfer will ignore
// its tasks.
bool IsTransferTask(const ML_TASK* task)
{
    ML_STEP s = task->step;
    return s == TransferEntry || s == UserListGetStart || s == UserListFileGetStart || s == CfgGetStart ||
           s == CfgFileGetStart;
}

// Cancel and shut-down of a transfer task that is not running.
void ReleaseTransfer(ML_TASK* task)
{
    // The extra block carries no type of its own, so the entry is checked before StateOf casts it
    // to TRANSFER_STATE.
    if (!task || !task->extra || !IsTransferTask(task)) {
        return;
    }
    CloseConnection(task);
    Discard(task);
    ReleaseShared(task);
}

// What sets the eight transfers apart: step is the guarded step function, entry is the function
// the task is created with, and device chooses between address and community on one side and a
// file name on the other.
struct TransferForm {
    ML_TASK_STEP step;
    ML_STEP entry;
    u16 chunkSize;
    bool device;
};

const char* FileNameOf(const void* community, const char* fileName)
{
    // A file request may carry its name in the community argument; an explicit fileName takes
    // precedence.
    return fileName ? fileName : static_cast<const char*>(community);
}

u32 Create(ML_TASK** taskOut, u16* idOut, const TransferForm& form, u32 timeOut, u16 retries, u8 atom, u8 async,
           ML_RECORD_CALLBACK callback, void* callerBuffer, void* secondBuffer, ML_CANCEL_CHECK cancel,
           const ML_ADDRESS* address, const void* community, const char* fileName)
{
    const char* name = form.device ? nullptr : FileNameOf(community, fileName);
    if (!form.device && !name) {
        return ML_ERR_FILE_OPEN;
    }
    ML_TASK* task = nullptr;
    u32 r = MLCreateStreamTask(&task, idOut, g_mlTasks.protocol, timeOut, retries, atom, async, form.entry, callback,
                               form.chunkSize, callerBuffer, secondBuffer, cancel, form.device ? address : nullptr,
                               form.device ? community : nullptr, sizeof(TRANSFER_STATE), name);
    if (r != 0) {
        return r;
    }
    task->spxSlot = ML_NO_SPX_SLOT;
    task->sftpState = SFTP_STATE_START;
    // Only step is set here. CommitFile, Discard and ReleaseShared read tempPath and staged even
    // in tasks that never used them, so the extra block must arrive zeroed.
    StateOf(task)->step = form.step;
    // Has to follow the creation, because UserListDocKind looks at the task's address, socket and
    // atom.
    task->variant = IsUserAtom(atom) ? UserListDocKind(task) : CfgDocKind(atom);
    *taskOut = task;
    return 0;
}

u32 GetStart(const MLGetArgs& a, const TransferForm& form)
{
    ML_TASK* task = a.task;
    // A nonzero state marks a continuation, which makes no sense without its task. A call that
    // does bring a task skips Create and runs the next step.
    if (a.state != 0 && !task) {
        return ML_ERR_BAD_TASK_ID;
    }
    if (!task) {
        if (!a.resultBuffer) {
            return ML_ERR_NO_BUFFER;
        }
        u16 id = 0;
        u32 r = Create(&task, &id, form, a.timeOut, a.retries, a.atom, a.async, a.recordCallback, a.resultBuffer,
                       nullptr, a.cancelCheck, a.address, a.community, a.fileName);
        if (r != 0) {
            return r;
        }
        // The id is handed out before the first run, so the caller has it even if that run fails.
        if (a.taskIdOut) {
            *a.taskIdOut = id;
        }
    }
    if (!task->extra) {
        return ML_ERR_BAD_TASK_ID;
    }
    return MLRunStreamTask(task, StateOf(task)->step);
}

// The buffers change places here: secondBuffer holds the record to write and becomes the task's
// callerBuffer, while resultBuffer becomes the baseline, for devices only. Set requests are
// created with async 0 and hand out no task id.
u32 SetStart(const MLSetArgs& a, const TransferForm& form)
{
    // Both families need the record to write: the user-list writers read it too.
    if (!a.secondBuffer) {
        return ML_ERR_NO_BUFFER;
    }
    ML_TASK* task = nullptr;
    u16 id = 0;
    u32 r = Create(&task, &id, form, a.timeOut, a.retries, a.atom, 0, a.recordCallback, a.secondBuffer,
                   form.device ? a.resultBuffer : nullptr, a.cancelCheck, a.address, a.community, a.fileName);
    if (r != 0) {
        return r;
    }
    return MLRunStreamTask(task, form.step);
}

} // namespace

u16 UserListDocKind(const ML_TASK* task)
{
    // The tests go from strongest to weakest: server type first, then device generation, and the
    // atom only when neither matched. ATOM_USER_LIST_V4 therefore still yields TEXT_KIND_USERS_2
    // on a first-generation device.
    if (task->address.serverType == 0x01CB) {
        return TEXT_KIND_USERS_1;
    }
    if (MLIsFirstGeneration(task->deviceSocket)) {
        return TEXT_KIND_USERS_2;
    }
    return task->atom == ATOM_USER_LIST || task->atom == ATOM_USER_FILE_V3 ? TEXT_KIND_USERS_3 : TEXT_KIND_USERS_4;
}

u16 CfgDocKind(u8 atom)
{
    return atom == ATOM_CONFIG || atom == ATOM_CONFIG_FILE ? TEXT_KIND_CONFIG_200 : TEXT_KIND_CONFIG_300;
}

u32 UserListReplyStatus(u32 result, SPX_BUFFER* buffer)
{
    u32 r = SftpOnData(result, buffer);
    g_userListReplyStatus = r;
    // Waiting is not a failure, so the callback answers 0 for it, while the status word keeps the
    // raw ML_REPLY_WAITING for whoever reads it through task->replyStatus.
    return r == 0 || r == ML_REPLY_WAITING ? 0u : r;
}

u32 CfgReplyStatus(u32 result, SPX_BUFFER* buffer)
{
    u32 r = SftpOnData(result, buffer);
    g_cfgReplyStatus = r;
    return r == 0 || r == ML_REPLY_WAITING ? 0u : r;
}

u32 UserListGetStart(const MLGetArgs& a)
{
    return GetStart(a, {Guarded<UserListFromDevice>, UserListGetStart, 512, true});
}

u32 UserListSetStart(const MLSetArgs& a) { return SetStart(a, {Guarded<UserListToDevice>, TransferEntry, 4096, true}); }

u32 UserListFileGetStart(const MLGetArgs& a)
{
    return GetStart(a, {Guarded<UserListFromFile>, UserListFileGetStart, 0, false});
}

u32 UserListFileSetStart(const MLSetArgs& a)
{
    return SetStart(a, {Guarded<UserListToFile>, TransferEntry, 4096, false});
}

u32 CfgGetStart(const MLGetArgs& a) { return GetStart(a, {Guarded<CfgFromDevice>, CfgGetStart, 512, true}); }

u32 CfgSetStart(const MLSetArgs& a) { return SetStart(a, {Guarded<CfgToDevice>, TransferEntry, 512, true}); }

u32 CfgFileGetStart(const MLGetArgs& a) { return GetStart(a, {Guarded<CfgFromFile>, CfgFileGetStart, 0, false}); }

u32 CfgFileSetStart(const MLSetArgs& a) { return SetStart(a, {Guarded<CfgToFile>, TransferEntry, 4096, false}); }

// Two atoms share each handler, and the variant that Create derives from the atom tells their
// document formats apart. The releaser is registered here as well, so that transfer tasks can be
// cleaned up when they are not running.
void MLInstallTransferHandlers(const MLHandlerInstaller& install)
{
    install.get(ML_REQ_GET, ATOM_USER_LIST, UserListGetStart);
    install.get(ML_REQ_GET, ATOM_USER_LIST_V4, UserListGetStart);
    install.get(ML_REQ_GET, ATOM_USER_FILE_V3, UserListFileGetStart);
    install.get(ML_REQ_GET, ATOM_USER_FILE_V4, UserListFileGetStart);
    install.get(ML_REQ_GET, ATOM_CONFIG, CfgGetStart);
    install.get(ML_REQ_GET, ATOM_CONFIG_V300, CfgGetStart);
    install.get(ML_REQ_GET, ATOM_CONFIG_FILE, CfgFileGetStart);
    install.get(ML_REQ_GET, ATOM_CONFIG_FILE_V300, CfgFileGetStart);
    install.set(ATOM_USER_LIST, UserListSetStart);
    install.set(ATOM_USER_LIST_V4, UserListSetStart);
    install.set(ATOM_USER_FILE_V3, UserListFileSetStart);
    install.set(ATOM_USER_FILE_V4, UserListFileSetStart);
    install.set(ATOM_CONFIG, CfgSetStart);
    install.set(ATOM_CONFIG_V300, CfgSetStart);
    install.set(ATOM_CONFIG_FILE, CfgFileSetStart);
    install.set(ATOM_CONFIG_FILE_V300, CfgFileSetStart);
    MLSetTaskReleaser(ReleaseTransfer);
}
