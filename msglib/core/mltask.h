// Tasks of the Message Library: the task record, the list with its permanent head task,
// task ids, the task creators and the round-robin scheduler.
#pragma once
#include <cstdio>

#include "msglib/mltypes.h"

struct SNMP_CONTEXT;

constexpr std::size_t ML_COMMUNITY_SIZE = 69; // the task's community field

// Check of a reply before the IPX driver takes it: a reply that `accept` refuses is dropped
// like a lost packet and the wait goes on. `length` receives the length of the data taken.
struct ML_REPLY_CHECK {
    int (*accept)(const u8* data, u16 length, ML_REPLY_CHECK* check);
    u32 expectedId;
    u16 length;
};

// The growable receive buffer of a document transfer: one huge block of capacity + 15 bytes,
// the data area followed by a byte that stays zero.
#pragma pack(push, 1)
struct STREAM_BUFFER {
    u32 unread;        // bytes received and not yet consumed
    u32 readPosition;  // offset of the first unread byte
    u16 section;       // the section the document reader is in; 0 none
    u32 capacity;      // size of the data area
    u8 data[1];        // capacity bytes and the NUL
};
#pragma pack(pop)
static_assert(sizeof(STREAM_BUFFER) == 15);

enum : u16 {
    ML_STATE_START = 0,
    ML_STATE_WAITING = 1,
    ML_STATE_FINISHED = 99,
    ML_NO_SPX_SLOT = 0xFFFF,
};

struct ML_TASK {
    u16 id;
    u16 deviceSocket;
    u8 atom;
    u8 async;
    u16 state;
    u32 timeOut;
    u16 retries;
    u16 retriesLeft;
    u32* replyStatus;
    u8 community[ML_COMMUNITY_SIZE]; // string (NUL-terminated) or 69-byte credential block
    u16 communityLength;
    ML_ADDRESS address;
    u16 variant;
    void* record;
    SNMP_CONTEXT* snmpContext;
    u16 pduType;
    u16* work;
    u16 workLength;
    u16 workIndex;
    u8* request;
    u16 requestLength;
    const void* key;
    u8* reply;
    u16 replySize;
    STREAM_BUFFER* stream;
    u32 streamCount;
    u16 sftpState;
    u16 spxSlot;
    u16 spxConnection;
    void* callerBuffer;
    void* secondCallerBuffer;
    VARIABLE_CONFIG_ITEM item;
    void* extra;
    ML_STEP step;
    ML_RECORD_CALLBACK directCallback;
    ML_RECORD_CALLBACK itemCallback;
    ML_CANCEL_CHECK cancelCheck;
    std::FILE* file;
    u32 walkCount;
    ML_TASK* prev;
    ML_TASK* next;

    // The library's own bookkeeping:
    char* fileName;      // local-file transfers: the file name, owned by the task
    u16 running;         // > 0 while a runner has the task's step or callback on the stack
    u8 cancelled;        // cancel or shut-down came while running: the runner frees it
    u8 linked;           // in the list
    u16 chunkSize;       // stream tasks: the text writer's chunk size
    ML_REPLY_CHECK replyCheck; // what the driver checks a reply against, and its length
};

// Library-wide state of the list.
struct ML_TASK_LIST {
    ML_TASK* headTask;
    u16 count;           // tasks in the list, the head task included
    ML_TASK* cursor;     // the task the scheduler takes next
    u16 idCounter;       // next task id; non-zero marks the library initialised
    u16 protocol;        // protocol selector given to MLInit
};
extern ML_TASK_LIST g_mlTasks;

// Releases what a task holds outside its buffers (SPX connection, open file); installed by
// the transfer code so that cancel and shut-down close what they end.
using ML_TASK_RELEASER = void (*)(ML_TASK* task);
void MLSetTaskReleaser(ML_TASK_RELEASER releaser);

u16 MLNewTaskId();
ML_TASK* MLAllocTask(u16 id);
u32 MLLinkTask(ML_TASK* task);
u32 MLUnlinkTask(ML_TASK* task);
u32 MLFreeTask(ML_TASK* task);
// Closes the task's connection and file and frees everything it owns, then unlinks it.
void MLReleaseTask(ML_TASK* task);

u32 MLCreateTask(ML_TASK** taskOut, u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, u8 async,
                 ML_STEP step, ML_RECORD_CALLBACK itemCallback, u16 streamFlag, u32 size, u16 workLength,
                 u16 requestSize, void* callerBuffer, void* secondCallerBuffer, ML_CANCEL_CHECK cancelCheck,
                 const ML_ADDRESS* address, u16 destinationSocket, const void* community, u16 extraSize,
                 const char* fileName = nullptr);
u32 MLCreateSnmpTask(ML_TASK** taskOut, u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, u8 async,
                     ML_STEP step, ML_RECORD_CALLBACK itemCallback, u16 workLength, void* callerBuffer,
                     void* secondCallerBuffer, ML_CANCEL_CHECK cancelCheck, const ML_ADDRESS* address,
                     u16 destinationSocket, const void* community, u16 extraSize);
u32 MLCreateStreamTask(ML_TASK** taskOut, u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, u8 async,
                       ML_STEP step, ML_RECORD_CALLBACK itemCallback, u16 chunkSize, void* callerBuffer,
                       void* secondCallerBuffer, ML_CANCEL_CHECK cancelCheck, const ML_ADDRESS* address,
                       const void* community, u16 extraSize, const char* fileName = nullptr);
ML_TASK* MLCreateNativeTask(u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, ML_STEP step,
                            ML_RECORD_CALLBACK directCallback, u8* replyBuffer, void* callerBuffer,
                            ML_CANCEL_CHECK cancelCheck, const ML_ADDRESS* address, const void* community);

ML_TASK* MLFindStreamTask(u16 connectionId);
ML_TASK* MLFindTask(u16 id);
u32 MLRunSteps(u16 steps);
u32 MLCancelTask(u16 id);
u32 MLIdleStep(const MLGetArgs& args);
// Ends every task, the head task included.
void MLEndAllTasks();

// Copies a community (string, or 69-byte block when the first byte is 1) into a task.
void MLCopyCommunity(ML_TASK* task, const void* community);

// Sizes the stream buffer is made with (the transfer code sets its capacity).
constexpr u32 ML_STREAM_BLOCK_SIZE = 3219;
constexpr u32 ML_STREAM_CAPACITY = 3204;
constexpr u16 ML_PACKET_SIZE = 546;
