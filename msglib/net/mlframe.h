// Request framework: the native exchange, SNMP and native requests on behalf of a task,
// the task runners, the two handler forms and record delivery.
#pragma once
#include "msglib/core/mltask.h"
#include "msglib/mltypes.h"
#include "msglib/net/ipxdrv.h"
#include "msglib/snmp/snmp.h"

// Completion callback of an IPX request: stores the status in its reply-status word, returns 0.
using ML_COMPLETION = IPX_CALLBACK;

// Reply-status word values: waiting, a reply arrived (0), the driver's time-out, built not sent.
constexpr u32 ML_REPLY_WAITING = 0xFFFFFFFFu;
constexpr u32 ML_REPLY_TIMEOUT = IPX_ERR_TIMEOUT;

// Maps an IPX driver code to a result code, `fallback` for codes without a mapping.
u32 MLDriverError(u32 driverCode, u32 fallback);
// Maps a non-zero SNMP error-status to a failure code: never success and never a status.
u32 MLSnmpErrorResult(u32 errorStatus);

// Accepts a reply only when it is a GetResponse carrying the request id the check expects.
int MLAcceptSnmpReply(const u8* data, u16 length, ML_REPLY_CHECK* check);

// Native exchange: one request and reply with socket 0x829D, at most `retries` sends.
u32 MLNativeExchange(const void* community, const ML_ADDRESS* address, ML_BUFFER* request, ML_BUFFER* reply,
                     u16 retries);
u32 MLNativeReplyStatus(u32 status, IPX_REQUEST_BLOCK* block);
extern u32 g_mlNativeReplyStatus;

// Builders add bindings to the task's context (or write a native request); parsers read them.
using ML_BUILDER = u32 (*)(ML_TASK* task, void* record);
using ML_PARSER = u32 (*)(ML_TASK* task, void* record);

u16 MLInitSnmpContext(ML_TASK* task, SNMP_CONTEXT* ctx, u16 pduType);
u32 MLBuildSnmpRequest(ML_TASK* task, void* record, ML_BUILDER builder);
u32 MLBuildNativeRequest(ML_TASK* task, void* record, ML_BUILDER builder);
u32 MLSendRequest(u8 async, ML_TASK* task, ML_COMPLETION completion);
u32 MLSendSync(ML_TASK* task);
u32 MLSendAsync(ML_TASK* task, ML_COMPLETION completion);
u32 MLParseSnmpReply(ML_TASK* task, void* record, ML_PARSER parser);
u32 MLParseNativeReply(ML_TASK* task, void* record, ML_PARSER parser);

// Task runners: step a framework task to its end (synchronous) or by one step (asynchronous).
using ML_TASK_STEP = u32 (*)(ML_TASK* task);
u32 MLRunTask(ML_TASK* task, ML_TASK_STEP step);
u32 MLRunStreamTask(ML_TASK* task, ML_TASK_STEP step);
u32 MLRunTaskQuiet(ML_TASK* task, ML_TASK_STEP step);

// Framework handler entry: a continuing call without a task gives 0x800A; a start creates the
// SNMP task (item callback = the request's record callback) and runs it with MLRunTask.
struct MLFrameworkForm {
    ML_TASK_STEP step;
    u16 workLength;
    u16 extraSize;
};
u32 MLFrameworkEntry(const MLGetArgs& args, ML_STEP entry, const MLFrameworkForm& form);

// Single-function handler building blocks. A get-style handler starts with MLSingleStart,
// builds its request into the context it keeps in the task and sends it with MLSingleSend,
// waits with MLSingleWait, decodes with MLSingleDecode and ends with MLSingleFinish.
struct MLSingleForm {
    u32* replyStatus;        // the atom's reply-status word
    ML_COMPLETION completion; // the atom's completion callback, which writes that word
    u16 socket;              // 0x900F for SNMP, 0x829D for native requests
};
// Creates the task (state 1) with a 546-byte reply and request buffer and an SNMP context of its
// own. Returns 0 with *taskOut set, 0x8002 or 0x8004.
u32 MLSingleStart(const MLGetArgs& args, ML_STEP entry, const MLSingleForm& form, ML_TASK** taskOut);
// Encodes the task's context (request id = task id) and sends it; 0, 0x800B or 0x800E.
u32 MLSingleSend(ML_TASK* task, const MLSingleForm& form);
// Waits for the reply: 0 when it arrived, 0x8023 while an asynchronous request still waits (the
// task's state is then 1), 0x8021 after the last send, 0x800E for a refused re-send, 0x8028 when
// the request's cancel check answered 1.
u32 MLSingleWait(ML_TASK* task, const MLSingleForm& form);
// Decodes the reply into the task's context: 0, 0x8010 or the error-status result.
u32 MLSingleDecode(ML_TASK* task);
// Calls the direct callback with (result, record) when there is one, frees the task's buffers and
// unlinks it. Returns the result.
u32 MLSingleFinish(ML_TASK* task, u32 result, void* record);

// Set-style single-function exchange without a task: the context (request id 0 unless given) is
// encoded with the community, exchanged once with IpxExchange and the reply decoded into the
// same context.
u32 MLSetExchange(const MLSetArgs& args, SNMP_CONTEXT* ctx, u32 requestId = 0);

// Device predicates.
int MLIsFirstGeneration(u16 socket);
int MLIsSecondGeneration(u16 socket);
int MLIsSnmpAgent(u16 socket);
int MLIsSecondGenerationAgent(u16 socket);
int MLIsStreamSocket(u16 socket);
int MLIsNativeSocket(u16 socket);
int MLIsModelGroupA(u16 serverType);
int MLIsModelGroupB(u16 serverType);
