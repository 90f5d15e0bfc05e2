/*
 * Keeps the library's tasks in one doubly linked list and gives each in turn a call of its step
 * function. A creator takes an id, allocates the record and its buffers, and links it at the tail;
 * the scheduler then moves a shared cursor round the list. The first task linked becomes the head.
 * Ending a task runs from the release hook and file close through the freeing of its buffers to
 * unlinking, which also frees the record. A task marked as running is only flagged, and its runner
 * finishes the job.
 */
#include "msglib/core/mltask.h"

#include <cstring>

#include "msglib/core/mllayers.h"
#include "msglib/core/mlmem.h"

// Starts all zero, so the first MLNewTaskId call passes over 0 and returns 1.
ML_TASK_LIST g_mlTasks{};

namespace {
ML_TASK_RELEASER g_releaser = nullptr;

// Sees linked tasks only: an id taken but not yet linked, or held by a detached task, does not
// count as in use.
bool IdInUse(u16 id)
{
    for (ML_TASK* t = g_mlTasks.headTask; t; t = t->next) {
        if (t->id == id) {
            return true;
        }
    }
    return false;
}

char* CopyFileName(const char* name)
{
    std::size_t n = std::strlen(name);
    // The size is passed as a u16: 65534 characters plus the NUL just fit, while 65535 plus one
    // would wrap to 0.
    if (n >= 0xFFFF) {
        return nullptr;
    }
    auto* copy = static_cast<char*>(MLAllocZero(0, static_cast<u16>(n + 1)));
    if (copy) {
        // Copies no NUL; the terminator is the last byte of the zeroed block.
        std::memcpy(copy, name, n);
    }
    return copy;
}
} // namespace

// There is one slot, so a new releaser replaces the old one, and nullptr turns the hook off.
void MLSetTaskReleaser(ML_TASK_RELEASER releaser) { g_releaser = releaser; }

u16 MLNewTaskId()
{
    // Ids run 1, 2, 3 ...; after 65535 the counter wraps to 1, never to 0 (which would read as
    // uninitialised and is the head task's), and skips ids that live tasks still hold.
    for (unsigned tries = 0; tries < 0x10000u; ++tries) {
        u16 id = g_mlTasks.idCounter;
        g_mlTasks.idCounter = static_cast<u16>(id == 0xFFFF ? 1 : id + 1);
        if (id != 0 && !IdInUse(id)) {
            return id;
        }
    }
    return 0; // every id is taken: cannot happen with fewer than 65535 tasks
}

ML_TASK* MLAllocTask(u16 id)
{
    auto* task = static_cast<ML_TASK*>(MLAllocZero(0, sizeof(ML_TASK)));
    if (task) {
        task->id = id;
        // The slot must be set by hand, because the 0 of a zeroed record would read as a real
        // slot.
        task->spxSlot = ML_NO_SPX_SLOT;
    }
    return task;
}

// Appends the task; the list holds the pointer itself, so the record must stay allocated until it
// is unlinked.
u32 MLLinkTask(ML_TASK* task)
{
    if (!g_mlTasks.cursor) {
        task->prev = task->next = nullptr;
        if (!g_mlTasks.headTask) {
            g_mlTasks.headTask = task;
        }
        g_mlTasks.cursor = task;
    } else {
        // The walk may start at the cursor instead of the head, since next pointers lead from any
        // linked task to the tail.
        ML_TASK* last = g_mlTasks.cursor;
        while (last->next) {
            last = last->next;
        }
        last->next = task;
        task->prev = last;
        task->next = nullptr;
    }
    task->linked = 1;
    ++g_mlTasks.count;
    return 0;
}

// Frees the record even when it is not linked, which is how a task detached by MLEndAllTasks
// finally goes. The pointer is dead afterwards.
u32 MLUnlinkTask(ML_TASK* task)
{
    if (!task) {
        return 0;
    }
    if (task->linked) {
        if (g_mlTasks.cursor == task) {
            // The cursor must leave the task before it is freed. With head H, then A and B,
            // removing B under the cursor sends it back to H; a head with no successor leaves it
            // null.
            g_mlTasks.cursor = task->next ? task->next : (task == g_mlTasks.headTask ? nullptr : g_mlTasks.headTask);
        }
        if (task->next) {
            task->next->prev = task->prev;
        }
        if (task->prev) {
            task->prev->next = task->next;
        }
        if (g_mlTasks.headTask == task) {
            g_mlTasks.headTask = task->next; // only at shut-down
        }
        --g_mlTasks.count;
        // Runs after the head has been updated, so the cursor lands on the one task that remains.
        if (g_mlTasks.count == 1) {
            g_mlTasks.cursor = g_mlTasks.headTask;
        } else if (g_mlTasks.count == 0) {
            g_mlTasks.cursor = nullptr;
            g_mlTasks.headTask = nullptr;
        }
    }
    MLFree(task);
    return 0;
}

// Tolerates a partly built task, which MLCreateTask relies on when an allocation fails. It does
// not close the file or call the releaser; MLReleaseTask does that first.
u32 MLFreeTask(ML_TASK* task)
{
    if (!task) {
        return 0;
    }
    MLFree(task->request);
    task->request = nullptr;
    MLFree(task->reply);
    task->reply = nullptr;
    MLFreeHuge(task->stream);
    task->stream = nullptr;
    MLFree(task->work);
    task->work = nullptr;
    MLFree(task->extra);
    task->extra = nullptr;
    if (task->snmpContext) {
        // The context's own holdings go first, while the block that records them still exists.
        g_mlLayers.contextRelease(task->snmpContext);
        MLFree(task->snmpContext);
        task->snmpContext = nullptr;
    }
    MLFree(task->fileName);
    task->fileName = nullptr;
    return MLUnlinkTask(task);
}

void MLReleaseTask(ML_TASK* task)
{
    if (!task) {
        return;
    }
    // The hook runs while the record and its buffers are intact. The file is tested afterwards, so
    // a hook that closes it must also clear the pointer.
    if (g_releaser) {
        g_releaser(task);
    }
    if (task->file) {
        std::fclose(task->file);
        task->file = nullptr;
    }
    MLFreeTask(task);
}

void MLCopyCommunity(ML_TASK* task, const void* community)
{
    // Clearing the whole field supplies the NUL after a string and removes the rest of a longer
    // earlier value.
    std::memset(task->community, 0, sizeof task->community);
    const auto* c = static_cast<const u8*>(community);
    // A first byte of 1 selects the binary block, so the caller must then supply all
    // ML_CREDENTIALS_SIZE bytes. Otherwise "public" gives length 6, and an 80-character string is
    // cut to 68.
    if (!c) {
        task->communityLength = 0;
    } else if (c[0] == 1) {
        std::memcpy(task->community, c, ML_CREDENTIALS_SIZE);
        task->communityLength = ML_CREDENTIALS_SIZE;
    } else {
        // A community string is cut to the field less its NUL.
        std::size_t n = strnlen(reinterpret_cast<const char*>(c), ML_COMMUNITY_SIZE - 1);
        std::memcpy(task->community, c, n);
        task->communityLength = static_cast<u16>(n);
    }
}

u32 MLCreateTask(ML_TASK** taskOut, u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, u8 async,
                 ML_STEP step, ML_RECORD_CALLBACK itemCallback, u16 streamFlag, u32 size, u16 workLength,
                 u16 requestSize, void* callerBuffer, void* secondCallerBuffer, ML_CANCEL_CHECK cancelCheck,
                 const ML_ADDRESS* address, u16 destinationSocket, const void* community, u16 extraSize,
                 const char* fileName)
{
    u16 id = MLNewTaskId();
    ML_TASK* task = MLAllocTask(id);
    if (!task) {
        return ML_ERR_NO_MEMORY;
    }
    // Linked before the buffers are allocated, so the single failure path through MLFreeTask can
    // unlink and free whatever exists by then.
    MLLinkTask(task);

    bool ok = true;
    if (requestSize) {
        ok = ok && (task->request = static_cast<u8*>(MLAllocZero(0, requestSize))) != nullptr;
    }
    if (ok && workLength) {
        // workLength counts 16-bit words, so 10 asks for 20 bytes.
        ok = (task->work = static_cast<u16*>(MLAllocZero(0, static_cast<u16>(2u * workLength)))) != nullptr;
    }
    if (ok && extraSize) {
        ok = (task->extra = MLAllocZero(0, extraSize)) != nullptr;
    }
    if (ok) {
        ok = (task->snmpContext = static_cast<SNMP_CONTEXT*>(MLAllocZero(0, static_cast<u16>(g_mlLayers.contextSize)))) != nullptr;
    }
    if (ok && size) {
        // A task gets either a stream block or a plain reply buffer, never both; a size of 0 gives
        // neither.
        if (streamFlag) {
            ok = (task->stream = static_cast<STREAM_BUFFER*>(MLAllocHuge(size))) != nullptr;
        } else {
            ok = (task->reply = static_cast<u8*>(MLAllocZero(0, static_cast<u16>(size)))) != nullptr;
        }
    }
    if (ok && fileName) {
        ok = (task->fileName = CopyFileName(fileName)) != nullptr;
    }
    if (!ok) {
        MLFreeTask(task);
        return ML_ERR_NO_MEMORY;
    }

    task->atom = atom;
    task->state = ML_STATE_START;
    task->async = async;
    task->timeOut = timeOut;
    task->retries = task->retriesLeft = MLRetries(retries);
    task->step = step;
    task->directCallback = nullptr;
    task->itemCallback = itemCallback;
    task->cancelCheck = cancelCheck;
    task->spxSlot = ML_NO_SPX_SLOT;
    task->callerBuffer = callerBuffer;
    task->secondCallerBuffer = secondCallerBuffer;
    task->workLength = workLength;
    if (address) {
        task->address = *address;
        // For IPX the socket in the caller's address is the local one: it moves to deviceSocket,
        // and the destination socket takes its place in the task's copy.
        if (protocol & ML_PROTOCOL_IPX) {
            task->deviceSocket = address->socket;
            task->address.socket = destinationSocket;
        }
    }
    MLCopyCommunity(task, community);
    if (taskOut) {
        *taskOut = task;
    }
    if (idOut) {
        *idOut = task->id;
    }
    return 0;
}

u32 MLCreateSnmpTask(ML_TASK** taskOut, u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, u8 async,
                     ML_STEP step, ML_RECORD_CALLBACK itemCallback, u16 workLength, void* callerBuffer,
                     void* secondCallerBuffer, ML_CANCEL_CHECK cancelCheck, const ML_ADDRESS* address,
                     u16 destinationSocket, const void* community, u16 extraSize)
{
    // Request and reply each get one full packet of 546 bytes; the stream flag is 0 and there is
    // no file name.
    return MLCreateTask(taskOut, idOut, protocol, timeOut, retries, atom, async, step, itemCallback, 0,
                        ML_PACKET_SIZE, workLength, ML_PACKET_SIZE, callerBuffer, secondCallerBuffer, cancelCheck,
                        address, destinationSocket, community, extraSize);
}

u32 MLCreateStreamTask(ML_TASK** taskOut, u16* idOut, u16 protocol, u32 timeOut, u16 retries, u8 atom, u8 async,
                       ML_STEP step, ML_RECORD_CALLBACK itemCallback, u16 chunkSize, void* callerBuffer,
                       void* secondCallerBuffer, ML_CANCEL_CHECK cancelCheck, const ML_ADDRESS* address,
                       const void* community, u16 extraSize, const char* fileName)
{
    ML_TASK* task = nullptr;
    // The chunk size doubles as the request buffer size. The task comes back through a local
    // pointer so that the stream fields are set before the caller receives it.
    u32 r = MLCreateTask(&task, idOut, protocol, timeOut, retries, atom, async, step, itemCallback, 1,
                         ML_STREAM_BLOCK_SIZE, 0, chunkSize, callerBuffer, secondCallerBuffer, cancelCheck, address,
                         ML_SOCKET_STREAM, community, extraSize, fileName);
    if (r != 0) {
        return r;
    }
    // The block is 3219 bytes: 14 of header fields, 3204 of data and 1 for the closing NUL.
    task->stream->capacity = ML_STREAM_CAPACITY;
    task->chunkSize = chunkSize;
    if (taskOut) {
        *taskOut = task;
    }
    return 0;
}

ML_TASK* MLCreateNativeTask(u16* idOut, u16, u32 timeOut, u16 retries, u8 atom, ML_STEP step,
                            ML_RECORD_CALLBACK directCallback, u8* replyBuffer, void* callerBuffer,
                            ML_CANCEL_CHECK cancelCheck, const ML_ADDRESS* address, const void* community)
{
    // The id is handed out before the allocation, so idOut is written even when the result is
    // nullptr.
    u16 id = MLNewTaskId();
    if (idOut) {
        *idOut = id;
    }
    ML_TASK* task = MLAllocTask(id);
    if (!task) {
        return nullptr;
    }
    // Starts in the waiting state, not at ML_STATE_START as MLCreateTask does.
    task->state = ML_STATE_WAITING;
    task->atom = atom;
    task->timeOut = timeOut;
    task->retries = retries;
    task->step = step;
    task->directCallback = directCallback;
    // The task takes over this buffer: MLFreeTask passes it to MLFree.
    task->reply = replyBuffer;
    task->callerBuffer = callerBuffer;
    task->cancelCheck = cancelCheck;
    if (address) {
        task->address = *address;
    }
    MLCopyCommunity(task, community);
    // Linking comes last, as nothing after the record's allocation can fail and need undoing.
    MLLinkTask(task);
    return task;
}

ML_TASK* MLFindStreamTask(u16 connectionId)
{
    if (!g_mlTasks.headTask) {
        return nullptr;
    }
    // The search begins after the head task, which is never returned.
    ML_TASK* t = g_mlTasks.headTask->next;
    for (u16 i = 1; t && i < g_mlTasks.count; ++i, t = t->next) {
        // The slot test matters because a fresh task has spxConnection 0 and would otherwise match
        // connection 0.
        if (t->stream && t->spxSlot != ML_NO_SPX_SLOT && t->spxConnection == connectionId) {
            return t;
        }
    }
    return nullptr;
}

ML_TASK* MLFindTask(u16 id)
{
    for (ML_TASK* t = g_mlTasks.headTask; t; t = t->next) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

// Counts single steps, not rounds: 5 steps over tasks A, B and C run A, B, C, A, B. Step results
// are ignored.
u32 MLRunSteps(u16 steps)
{
    if (g_mlTasks.count == 0) {
        return ML_ERR_TASK_LIST_EMPTY;
    }
    for (u16 i = 0; i < steps && g_mlTasks.cursor; ++i) {
        ML_TASK* task = g_mlTasks.cursor;
        // Moves on before the step runs, because the step may free its own task; if it frees the
        // next one, MLUnlinkTask moves the cursor again.
        g_mlTasks.cursor = task->next ? task->next : g_mlTasks.headTask;
        if (task->step) {
            MLGetArgs a{};
            a.state = task->state;
            a.task = task;
            a.async = 1;
            a.atom = task->atom;
            task->step(a);
        }
    }
    return 0;
}

// A result of 0 means the cancel was accepted; a running task still exists until its runner frees
// it.
u32 MLCancelTask(u16 id)
{
    // Id 0 belongs to the head task, which must not be cancelled on its own.
    if (id == 0) {
        return ML_ERR_BAD_TASK_ID;
    }
    for (ML_TASK* t = g_mlTasks.headTask; t; t = t->next) {
        if (t->id == id) {
            if (t->running) {
                t->cancelled = 1; // its runner ends it when the step returns
            } else {
                MLReleaseTask(t);
            }
            // Must return at once, since t may already be freed and its next pointer unusable.
            return 0;
        }
    }
    return ML_ERR_TASK_NOT_FOUND;
}

u32 MLIdleStep(const MLGetArgs&) { return 0; }

void MLEndAllTasks()
{
    // Both branches remove the current head and promote its successor, so the loop ends.
    while (g_mlTasks.headTask) {
        ML_TASK* t = g_mlTasks.headTask;
        if (t->running) {
            // Detach it; the runner that holds it frees it when its step returns.
            t->cancelled = 1;
            g_mlTasks.headTask = t->next;
            if (t->next) {
                t->next->prev = nullptr;
            }
            if (g_mlTasks.cursor == t) {
                g_mlTasks.cursor = t->next;
            }
            t->prev = t->next = nullptr;
            // Tells a later MLUnlinkTask to free the record without touching the list or its
            // count.
            t->linked = 0;
            --g_mlTasks.count;
        } else {
            MLReleaseTask(t);
        }
    }
    g_mlTasks.count = 0;
    g_mlTasks.cursor = nullptr;
}
