/*
 * Carries requests for the library's tasks over the IPX driver: a request is built into the task,
 * sent, awaited and its reply parsed, with driver codes turned into ML_ERR results on the way.
 * Progress passes through a reply-status word that a completion callback writes and the sending
 * and waiting functions poll. Building comes before sending, because it sets the word, the send
 * count and the target socket. The runners call a step function until it ends and then free the
 * task. The single-function helpers go start, send, wait, decode, finish, while MLNativeExchange
 * and MLSetExchange work without a task.
 */
#include "msglib/net/mlframe.h"

#include <cstring>

#include "msglib/core/mlmem.h"
#include "msglib/net/spx.h"

// One word shared by all native exchanges in the process, so a second exchange must not start
// while MLNativeExchange is still waiting on it.
u32 g_mlNativeReplyStatus = 0;

// Callers choose the fallback: passing the code itself keeps an unmapped value visible, passing a
// general error hides it. A code of 0 also ends in the fallback, so success has to be tested
// before the call.
u32 MLDriverError(u32 code, u32 fallback)
{
    switch (code) {
    case IPX_ERR_NO_REPLY:
    case IPX_ERR_TIMEOUT: return ML_ERR_TIMEOUT;
    case IPX_ERR_NO_MEMORY: return ML_ERR_NO_MEMORY;
    case IPX_ERR_SLOT_RANGE: return ML_ERR_TASK_NOT_FOUND;
    case IPX_ERR_SPX_NOT_OPEN:
    case IPX_ERR_NO_SPX_SLOT: return ML_ERR_NO_STREAM;
    case IPX_ERR_NO_SOCKET_SLOT: return ML_ERR_TASK_LIST_FULL;
    default: return fallback;
    }
}

u32 MLSnmpErrorResult(u32 e)
{
    // Statuses 1 to 15 keep their identity as an offset, so status 2 gives ML_ERR_SNMP + 2. Apart
    // from 16 and 26, which have results of their own, the rest collapse into the general error.
    if (e >= 1 && e <= 15) {
        return ML_ERR_SNMP + e;
    }
    if (e == 16) {
        return ML_ERR_SNMP_AUTH;
    }
    if (e == 26) {
        return ML_ERR_SNMP_AUTH2;
    }
    return ML_ERR_SNMP_GEN_ERR;
}

namespace {

// Reads a tag and a length in one of the three accepted forms; the length is not checked
// against what remains, so a reply cut short still shows its header.
const u8* PeekHeader(const u8* p, const u8* end, u8* tag, u16* length)
{
    if (end - p < 2) {
        return nullptr;
    }
    *tag = p[0];
    u8 first = p[1];
    p += 2;
    // A first byte below 0x80 is the length itself, while 0x81 and 0x82 announce one or two length
    // bytes, high byte first. For example 82 01 90 gives 0x0190, or 400. Other forms are refused.
    if (first < 0x80) {
        *length = first;
    } else if (first == 0x81 && end - p >= 1) {
        *length = p[0];
        p += 1;
    } else if (first == 0x82 && end - p >= 2) {
        *length = static_cast<u16>((p[0] << 8) | p[1]);
        p += 2;
    } else {
        return nullptr;
    }
    return p;
}

} // namespace

int MLAcceptSnmpReply(const u8* data, u16 length, ML_REPLY_CHECK* check)
{
    // Only a packet that reads as another message is dropped: a response with another request-id
    // (a late reply to an earlier send) or a PDU that is no response. One that cannot be read as far
    // as its request-id is this request's reply, broken: it is taken, and its decoding then fails
    // as a bad reply (0x8010) rather than the request waiting on to a time-out.
    constexpr int kTake = 1;
    const u8* p = data;
    const u8* end = data + length;
    u8 tag = 0;
    u16 n = 0;
    if (!(p = PeekHeader(p, end, &tag, &n)) || tag != SNMP_SEQUENCE) {
        return kTake;
    }
    // The length is tested against the remaining bytes before p moves over the value, otherwise
    // the next header would be read beyond the packet.
    if (!(p = PeekHeader(p, end, &tag, &n)) || tag != SNMP_INTEGER || n > end - p) {
        return kTake;
    }
    p += n; // version
    if (!(p = PeekHeader(p, end, &tag, &n)) || tag != SNMP_OCTET_STRING || n > end - p) {
        return kTake;
    }
    p += n; // community
    // The PDU's own length is not compared with what remains, so a reply cut short behind its
    // request-id is still matched by that id.
    if (!(p = PeekHeader(p, end, &tag, &n))) {
        return kTake;
    }
    if (tag != SNMP_PDU_RESPONSE) {
        return 0;
    }
    // Five bytes are allowed because BER puts a zero byte in front of a 32-bit value whose top bit
    // is set.
    if (!(p = PeekHeader(p, end, &tag, &n)) || tag != SNMP_INTEGER || n == 0 || n > 5 || n > end - p) {
        return kTake;
    }
    // Starting from all ones extends the sign of a short negative value: the single byte FE
    // becomes 0xFFFFFFFE. With 00 80 00 00 01 the leading zero is shifted out and 0x80000001
    // remains.
    u32 id = (p[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (u16 i = 0; i < n; ++i) {
        id = (id << 8) | p[i];
    }
    return id == check->expectedId ? kTake : 0;
}

namespace {

// Clears the reply buffer and arms the reply check of a task before each exchange.
void ArmReply(ML_TASK* task)
{
    // Without this, bytes of an earlier reply would remain behind a shorter new one.
    std::memset(task->reply, 0, ML_PACKET_SIZE);
    task->replyCheck.accept = task->address.socket == ML_SOCKET_NATIVE ? nullptr : MLAcceptSnmpReply;
    // The id comes from the context that was encoded, so the context must have its request id
    // before this runs. Native replies get no accept function, as they are not SNMP messages.
    task->replyCheck.expectedId = task->snmpContext ? task->snmpContext->requestId : task->id;
    task->replyCheck.length = 0;
}

// A missing check means the wait cannot be cancelled, and an answer other than 1 lets it go on.
bool Cancelled(ML_CANCEL_CHECK check) { return check && check() == 1; }

} // namespace

u32 MLNativeReplyStatus(u32 status, IPX_REQUEST_BLOCK*)
{
    g_mlNativeReplyStatus = status;
    return 0;
}

u32 MLNativeExchange(const void*, const ML_ADDRESS* address, ML_BUFFER* request, ML_BUFFER* reply, u16 retries)
{
    if (!address || !request || !reply) {
        return ML_ERR_COMMS_CHECK;
    }
    // Builds the private address and then sends until a reply comes, the driver reports something
    // other than a time-out, or the send count is used up. The call blocks throughout and has no
    // cancel check.
    ML_ADDRESS to = *address; // the caller's block stays as it is
    to.socket = ML_SOCKET_NATIVE;
    u16 left = MLRetries(retries);
    bool first = true;
    for (;;) {
        IPX_REQUEST_BLOCK* block = nullptr;
        u32 r = IpxSendRequest(&to, request->data, request->length, reply->data, reply->length, 0, 0,
                               MLNativeReplyStatus, 1, &block, nullptr);
        if (r != 0) {
            // A refused first send means nothing went out. A refusal on a later round follows a
            // time-out, and that is what the caller is told.
            return first ? ML_ERR_COMMS_CHECK : ML_ERR_TIMEOUT;
        }
        first = false;
        g_mlNativeReplyStatus = ML_REPLY_WAITING;
        while (g_mlNativeReplyStatus == ML_REPLY_WAITING) {
            IpxPoll(1);
        }
        if (g_mlNativeReplyStatus == 0) {
            return 0;
        }
        if (g_mlNativeReplyStatus != ML_REPLY_TIMEOUT) {
            return MLDriverError(g_mlNativeReplyStatus, ML_ERR_COMMS);
        }
        // Counts sends, the first included: with left at 3, the third time-out ends the exchange.
        if (--left == 0) {
            return ML_ERR_TIMEOUT;
        }
    }
}

u16 MLInitSnmpContext(ML_TASK* task, SNMP_CONTEXT* ctx, u16 pduType)
{
    // The bindings are released before the memset, which would otherwise wipe the only pointers to
    // them.
    SnmpFreeVarBinds(ctx);
    std::memset(ctx, 0, sizeof *ctx);
    ctx->pduType = pduType;
    ctx->requestId = task->id;
    return ML_PACKET_SIZE;
}

namespace {
// Common end of both builders. ML_REQUEST_BUILT in the status word is how MLSendAsync recognises a
// request that has not been sent yet, and retriesLeft starts afresh for each build.
u32 FinishBuild(ML_TASK* task, u16 socket)
{
    if (task->replyStatus) {
        *task->replyStatus = ML_REQUEST_BUILT;
    }
    task->retriesLeft = MLRetries(task->retries);
    task->address.socket = socket;
    return 0;
}
} // namespace

// The builder only adds bindings to the context; the encoding happens here, into task->request.
// The bindings are released on the builder's failure as well as after encoding, so they do not
// outlive this call.
u32 MLBuildSnmpRequest(ML_TASK* task, void* record, ML_BUILDER builder)
{
    if (!task || !task->request || !task->snmpContext) {
        return ML_ERR_SNMP;
    }
    task->replySize = MLInitSnmpContext(task, task->snmpContext, task->pduType);
    if (builder) {
        u32 r = builder(task, record);
        if (r != 0) {
            SnmpFreeVarBinds(task->snmpContext);
            return r;
        }
    }
    // Goes in as the room in the request buffer and comes back as the encoded length.
    u16 length = ML_PACKET_SIZE;
    int built = SnmpBuildMessage(task->community, task->communityLength, task->snmpContext, task->request, &length);
    SnmpFreeVarBinds(task->snmpContext);
    if (built != 0) {
        return ML_ERR_BUILD_PACKET;
    }
    task->requestLength = length;
    return FinishBuild(task, ML_SOCKET_SNMP);
}

// There is no encoding step: the builder writes the bytes into task->request and sets
// requestLength itself. Without a builder, the length already in the task is used.
u32 MLBuildNativeRequest(ML_TASK* task, void* record, ML_BUILDER builder)
{
    if (!task || !task->request) {
        return ML_ERR_SNMP;
    }
    task->replySize = ML_PACKET_SIZE;
    if (builder) {
        u32 r = builder(task, record);
        if (r != 0) {
            return r;
        }
    }
    if (task->requestLength > ML_PACKET_SIZE) {
        return ML_ERR_BUILD_PACKET;
    }
    return FinishBuild(task, ML_SOCKET_NATIVE);
}

u32 MLSendRequest(u8 async, ML_TASK* task, ML_COMPLETION completion)
{
    if (!task || !task->request || !task->reply) {
        return ML_ERR_SNMP;
    }
    return async ? MLSendAsync(task, completion) : MLSendSync(task);
}

u32 MLSendSync(ML_TASK* task)
{
    ArmReply(task);
    u32 r = IpxExchange(&task->address, task->request, task->requestLength, task->reply, ML_PACKET_SIZE,
                        task->retriesLeft, static_cast<u16>(task->timeOut), task->cancelCheck, &task->replyCheck);
    // Singled out before the mapping, because MLDriverError has no case for it and would report a
    // general communication error.
    if (r == IPX_CANCELLED_BY_CALLER) {
        return ML_ERR_CANCELLED;
    }
    return r == 0 ? 0 : MLDriverError(r, ML_ERR_COMMS);
}

// Advances the request by one step per call, with the status word as its memory between calls.
// ML_REQUEST_BUILT leads to the first send, ML_REPLY_WAITING to a poll and ML_REPLY_TIMEOUT to
// another send. The caller repeats the call while it gets ML_MORE_DATA.
u32 MLSendAsync(ML_TASK* task, ML_COMPLETION completion)
{
    u32* word = task->replyStatus;
    if (!word) {
        return ML_ERR_SNMP;
    }
    bool first = *word == ML_REQUEST_BUILT;
    bool again = true;
    for (;;) {
        if (*word == ML_REPLY_WAITING) {
            u32 p = IpxPoll(1);
            // IPX_POLL_MORE is no failure, so the word is still looked at after it.
            if (p != 0 && p != IPX_POLL_MORE) {
                return p;
            }
            if (*word == ML_REPLY_WAITING) {
                return ML_MORE_DATA;
            }
        }
        u32 status = *word;
        // Anything but "built" or "timed out" is final. A driver code without a mapping is
        // returned unchanged.
        if (status != ML_REQUEST_BUILT && status != ML_REPLY_TIMEOUT) {
            return status == 0 ? 0 : MLDriverError(status, status);
        }
        if (!first && task->retriesLeft == 0) {
            return ML_ERR_TIMEOUT;
        }
        // Each send uses one up. Starting at 3, the sends leave 2, 1 and 0, and the time-out seen
        // by a later call with 0 left gives ML_ERR_TIMEOUT.
        --task->retriesLeft;
        ArmReply(task);
        u32 r = IpxSendRequest(&task->address, task->request, task->requestLength, task->reply, ML_PACKET_SIZE,
                               task->retriesLeft, static_cast<u16>(task->timeOut), completion, 1, nullptr,
                               &task->replyCheck);
        if (r != 0) {
            return MLDriverError(r, ML_ERR_COMMS_CHECK);
        }
        *word = ML_REPLY_WAITING;
        if (first && again) {
            again = false; // a reply that comes at once is taken in the same call
            continue;
        }
        return ML_MORE_DATA;
    }
}

// Decodes the reply into the context and hands it to the parser only when the agent reported no
// error. The bindings are released before returning, so the parser must copy what it wants to
// keep.
u32 MLParseSnmpReply(ML_TASK* task, void* record, ML_PARSER parser)
{
    if (!task || !task->reply || !task->snmpContext || (parser && !record)) {
        return ML_ERR_SNMP;
    }
    SNMP_CONTEXT* ctx = task->snmpContext;
    SnmpFreeVarBinds(ctx);
    // replyCheck.length is 0 after ArmReply; while it stays so, the size set at build time is used
    // instead.
    u16 length = task->replyCheck.length ? task->replyCheck.length : task->replySize;
    u32 r = 0;
    if (SnmpParseMessage(ctx, task->reply, length) != 0) {
        r = ML_ERR_SNMP;
    } else if (ctx->errorStatus != 0) {
        r = MLSnmpErrorResult(ctx->errorStatus);
    } else if (parser) {
        r = parser(task, record);
    }
    SnmpFreeVarBinds(ctx);
    return r;
}

u32 MLParseNativeReply(ML_TASK* task, void* record, ML_PARSER parser)
{
    if (!task || !task->reply || (parser && !record)) {
        return ML_ERR_SNMP;
    }
    return parser ? parser(task, record) : 0;
}

namespace {

// Items reports each step to the task's item callback, Quiet reports nothing, and Stream reports
// nothing but also closes the task's SPX connection and file at the end.
enum class Report { Items, Quiet, Stream };

// ML_END_OF_LIST counts as going on, so a step function is called once more after it and must then
// return ML_TASK_DONE or an error to end the loop.
bool GoesOn(u32 r, Report mode)
{
    if (r == 0 || r == ML_END_OF_LIST || r == ML_MORE_DATA) {
        return true;
    }
    return mode == Report::Items && r == IPX_POLL_MORE;
}

// The slot and the file are released before MLFreeTask, since the task holds the handles to them.
// Both fields are reset to their empty values first.
void EndTask(ML_TASK* task, Report mode)
{
    if (mode == Report::Stream) {
        if (task->spxSlot != ML_NO_SPX_SLOT) {
            SpxCloseGraceful(task->spxSlot);
            task->spxSlot = ML_NO_SPX_SLOT;
        }
        if (task->file) {
            std::fclose(task->file);
            task->file = nullptr;
        }
    }
    MLFreeTask(task);
}

// Steps the task until a result ends it, the callback answers non-zero, or the task is marked
// cancelled. A result other than ML_MORE_DATA from an asynchronous task means that it has been
// freed, and its pointer must not be used again.
u32 Run(ML_TASK* task, ML_TASK_STEP step, Report mode)
{
    if (!task) {
        return ML_ERR_BAD_TASK_ID;
    }
    for (;;) {
        // Covers the step and the callback together, and is taken back before EndTask can run.
        ++task->running;
        u32 r = step(task);
        u32 answer = 0;
        if (mode == Report::Items && task->itemCallback) {
            // A successful step of an asynchronous task is reported as ML_MORE_DATA, but r itself
            // stays 0 for the decisions below.
            u32 reported = (r == 0 && task->async) ? ML_MORE_DATA : r;
            answer = task->itemCallback(reported, &task->item);
        }
        --task->running;
        bool stopped = answer != 0 && GoesOn(r, mode);
        // The cancelled mark is read after the step and the callback, so one set during either
        // takes effect now. It does not change the result: a cancelled task whose step gave 0
        // returns 0.
        if (task->cancelled || !GoesOn(r, mode) || answer != 0) {
            if (r == ML_TASK_DONE) {
                r = 0;
            } else if (stopped && r != ML_END_OF_LIST) {
                r = ML_ERR_CANCELLED; // the callback stopped the walk before its end
            }
            EndTask(task, mode);
            return r;
        }
        if (task->async) {
            return ML_MORE_DATA; // still running: the scheduler continues it
        }
    }
}

} // namespace

u32 MLRunTask(ML_TASK* task, ML_TASK_STEP step) { return Run(task, step, Report::Items); }
u32 MLRunStreamTask(ML_TASK* task, ML_TASK_STEP step) { return Run(task, step, Report::Stream); }
u32 MLRunTaskQuiet(ML_TASK* task, ML_TASK_STEP step) { return Run(task, step, Report::Quiet); }

u32 MLFrameworkEntry(const MLGetArgs& a, ML_STEP entry, const MLFrameworkForm& form)
{
    ML_TASK* task = a.task;
    if (a.state != 0 && !task) {
        return ML_ERR_BAD_TASK_ID;
    }
    if (!task) {
        u16 id = 0;
        u32 r = MLCreateSnmpTask(&task, &id, g_mlTasks.protocol, a.timeOut, a.retries, a.atom, a.async, entry,
                                 a.recordCallback, form.workLength, a.resultBuffer, nullptr, a.cancelCheck,
                                 a.address, ML_SOCKET_SNMP, a.community, form.extraSize);
        if (r != 0) {
            return r;
        }
        // The id is handed out before the first step, because that step may already end and free
        // the task.
        if (a.taskIdOut) {
            *a.taskIdOut = id;
        }
    }
    return MLRunTask(task, form.step);
}

// Ownership moves in the middle: the reply buffer belongs to this function until the task is
// created with it, and from then on MLFreeTask releases it with the other buffers.
u32 MLSingleStart(const MLGetArgs& a, ML_STEP entry, const MLSingleForm& form, ML_TASK** taskOut)
{
    auto* reply = static_cast<u8*>(MLAllocZero(0, ML_PACKET_SIZE));
    if (!reply) {
        return ML_ERR_NO_MEMORY;
    }
    u16 id = 0;
    ML_TASK* task = MLCreateNativeTask(&id, g_mlTasks.protocol, a.timeOut, a.retries, a.atom, entry,
                                       a.recordCallback, reply, a.resultBuffer, a.cancelCheck, a.address,
                                       a.community);
    if (!task) {
        MLFree(reply);
        return ML_ERR_TASK_LIST_FULL;
    }
    task->async = a.async;
    task->replyStatus = form.replyStatus;
    if (a.async && a.taskIdOut) {
        *a.taskIdOut = id;
    }
    task->deviceSocket = task->address.socket; // the device's socket class, before it is replaced
    task->address.socket = form.socket;
    // Allocated only once the task exists, so one MLFreeTask undoes whichever of the two
    // succeeded.
    task->request = static_cast<u8*>(MLAllocZero(0, ML_PACKET_SIZE));
    task->snmpContext = static_cast<SNMP_CONTEXT*>(MLAllocZero(0, sizeof(SNMP_CONTEXT)));
    if (!task->request || !task->snmpContext) {
        MLFreeTask(task);
        return ML_ERR_NO_MEMORY;
    }
    task->snmpContext->requestId = task->id;
    *taskOut = task;
    return 0;
}

// SNMP requests are encoded here from the context; a native request must already stand in
// task->request with its requestLength.
u32 MLSingleSend(ML_TASK* task, const MLSingleForm& form)
{
    if (form.socket != ML_SOCKET_NATIVE) {
        SNMP_CONTEXT* ctx = task->snmpContext;
        ctx->requestId = task->id;
        ctx->errorStatus = ctx->errorIndex = 0;
        u16 length = ML_PACKET_SIZE;
        int built = SnmpBuildMessage(task->community, task->communityLength, ctx, task->request, &length);
        // The encoded bytes in task->request are enough for the re-sends in MLSingleWait, so the
        // bindings can go.
        SnmpFreeVarBinds(ctx);
        if (built != 0) {
            return ML_ERR_BUILD_PACKET;
        }
        task->requestLength = length;
    }
    // Comes after the request id is set, which it copies. The word is set to waiting ahead of the
    // send, so a completion that arrives during the send is not overwritten.
    ArmReply(task);
    *form.replyStatus = ML_REPLY_WAITING;
    u32 r = IpxSendRequest(&task->address, task->request, task->requestLength, task->reply, ML_PACKET_SIZE, 0, 0,
                           form.completion, 1, nullptr, &task->replyCheck);
    return r == 0 ? 0u : u32{ML_ERR_COMMS_CHECK};
}

// An asynchronous task polls once and returns; a synchronous one stays here, asking the cancel
// check between polls.
u32 MLSingleWait(ML_TASK* task, const MLSingleForm& form)
{
    u32* word = form.replyStatus;
    for (;;) {
        // The word is set to waiting when a request is sent, never here: a completion that another
        // poll picked up in between stays in it.
        while (*word == ML_REPLY_WAITING) {
            IpxPoll(1);
            // Tested right after the poll so that a reply which has just arrived wins over the
            // asynchronous return and over a cancellation.
            if (*word != ML_REPLY_WAITING) {
                break;
            }
            if (task->async) {
                task->state = ML_STATE_WAITING;
                return ML_MORE_DATA;
            }
            if (Cancelled(task->cancelCheck)) {
                return ML_ERR_CANCELLED;
            }
        }
        u32 status = *word;
        if (status == 0) {
            return 0;
        }
        if (status != ML_REPLY_TIMEOUT) {
            return MLDriverError(status, ML_ERR_COMMS);
        }
        // Counts re-sends only, the first send having been made by MLSingleSend: retries of 2
        // allows three sends in all. The task's own field is used up by this.
        if (task->retries == 0) {
            return ML_ERR_TIMEOUT;
        }
        --task->retries;
        ArmReply(task);
        *word = ML_REPLY_WAITING;
        u32 r = IpxSendRequest(&task->address, task->request, task->requestLength, task->reply, ML_PACKET_SIZE, 0,
                               0, form.completion, 1, nullptr, &task->replyCheck);
        if (r != 0) {
            return ML_ERR_COMMS_CHECK;
        }
        if (task->async) {
            return ML_MORE_DATA;
        }
    }
}

// On success the bindings stay in the context for the handler to read, until the task is freed. An
// error status also leaves them there.
u32 MLSingleDecode(ML_TASK* task)
{
    SNMP_CONTEXT* ctx = task->snmpContext;
    SnmpFreeVarBinds(ctx);
    u16 length = task->replyCheck.length ? task->replyCheck.length : ML_PACKET_SIZE;
    if (SnmpParseMessage(ctx, task->reply, length) != 0) {
        SnmpFreeVarBinds(ctx);
        return ML_ERR_SNMP;
    }
    return ctx->errorStatus ? MLSnmpErrorResult(ctx->errorStatus) : 0;
}

u32 MLSingleFinish(ML_TASK* task, u32 result, void* record)
{
    // Called while the task still exists, so a record inside memory owned by the task can still be
    // read.
    if (task->directCallback) {
        task->directCallback(result, record);
    }
    MLFreeTask(task); // the request and reply buffers and the context are the handler's: freed with it
    return result;
}

// On success ctx holds the reply's bindings, which the caller reads and releases. If encoding
// fails, the request's bindings are still in it.
u32 MLSetExchange(const MLSetArgs& a, SNMP_CONTEXT* ctx, u32 requestId)
{
    u8* request = static_cast<u8*>(MLAllocZero(0, ML_PACKET_SIZE));
    u8* reply = static_cast<u8*>(MLAllocZero(0, ML_PACKET_SIZE));
    u32 r = 0;
    if (!request || !reply) {
        r = ML_ERR_NO_MEMORY;
    } else {
        // Serves only to receive the community and its length from MLCopyCommunity; it is never
        // registered as a task.
        ML_TASK scratch{};
        MLCopyCommunity(&scratch, a.community);
        ctx->requestId = requestId;
        u16 length = ML_PACKET_SIZE;
        if (SnmpBuildMessage(scratch.community, scratch.communityLength, ctx, request, &length) != 0) {
            r = ML_ERR_BUILD_PACKET;
        } else {
            // The request's bindings leave the context before the reply is decoded into the same
            // one.
            SnmpFreeVarBinds(ctx);
            ML_ADDRESS to = *a.address;
            to.socket = ML_SOCKET_SNMP;
            ML_REPLY_CHECK check{MLAcceptSnmpReply, requestId, 0};
            u32 x = IpxExchange(&to, request, length, reply, ML_PACKET_SIZE, 0, 0, a.cancelCheck, &check);
            if (x != 0) {
                r = x == IPX_CANCELLED_BY_CALLER ? ML_ERR_CANCELLED : ML_ERR_COMMS;
            } else if (SnmpParseMessage(ctx, reply, check.length) != 0) {
                r = ML_ERR_SNMP;
            } else if (ctx->errorStatus) {
                r = MLSnmpErrorResult(ctx->errorStatus);
            }
        }
    }
    MLFree(request);
    MLFree(reply);
    return r;
}

// Each generation covers its agent sockets and one special socket. After MLSingleStart the
// device's own value is in task->deviceSocket; address.socket then names the request's target, and
// a native request would make any device look first generation.
int MLIsFirstGeneration(u16 s) { return s == 0x4000 || s == ML_SOCKET_NATIVE; }
// The agent range ends at 0x7FFE, so 0x7FFF belongs to neither generation.
int MLIsSecondGeneration(u16 s) { return (s >= 0x4001 && s <= 0x7FFE) || s == ML_SOCKET_STREAM; }
int MLIsSnmpAgent(u16 s) { return s == 0x4000; }
int MLIsSecondGenerationAgent(u16 s) { return s >= 0x4001 && s <= 0x7FFE; }
int MLIsStreamSocket(u16 s) { return s == ML_SOCKET_STREAM; }
int MLIsNativeSocket(u16 s) { return s == ML_SOCKET_NATIVE; }
int MLIsModelGroupA(u16 t) { return t == 0x01CD || t == 0x056B || t == 0x056D; }
int MLIsModelGroupB(u16 t) { return t == 0x01CB || t == 0x01CC || t == 0x056A || t == 0x056D; }
