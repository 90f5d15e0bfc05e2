// Task list, creators, ids, scheduler and cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"
#include "msglib/net/mlframe.h"

namespace {

// The ids of the stepped tasks in the order they ran. The step functions append to it, SetUp
// empties it, and tests compare the whole vector, so a missing, repeated or misplaced step shows.
// 0 stands for the head task and 0xFFFF for a step called without a task.
std::vector<u16> g_stepped;

// Returns 0 and does not end its task, so a task with this step stays in the rotation until it is
// freed, cancelled or shut down.
u32 RecordStep(const MLGetArgs& a)
{
    g_stepped.push_back(a.task ? a.task->id : 0xFFFF);
    EXPECT_EQ(a.async, 1);
    return 0;
}

// Takes the place of the head task's step. It logs 0 and then passes the call on to MLIdleStep, so
// the head still does its normal idle work.
u32 HeadRecordingIdle(const MLGetArgs& a)
{
    g_stepped.push_back(0);
    return MLIdleStep(a);
}

// A step that ends its own task when stepped.
u32 SelfEndingStep(const MLGetArgs& a)
{
    // The id has to be read before MLFreeTask, because the task is gone afterwards.
    g_stepped.push_back(a.task->id);
    MLFreeTask(a.task);
    return 0;
}

// Each test starts with a fresh library whose head task logs its steps. Tests may leave their
// tasks linked: TearDown shuts the library down and then checks that no block outlived it.
class Tasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ends whatever an earlier test left, so that the baseline is counted with the library
        // down. The head task can only be given its recording step after MLInit has made it.
        MLShutdown();
        baseline = MLLiveBlocks();
        MLInit(0);
        g_mlTasks.headTask->step = HeadRecordingIdle;
        g_stepped.clear();
    }
    void TearDown() override
    {
        // An assertion that ends a test early could leave a failure armed, so it is switched off
        // here.
        MLTestFailAllocation(0);
        MLShutdown();
        EXPECT_EQ(MLLiveBlocks(), baseline);
    }
    // Uses EXPECT because a gtest ASSERT cannot return from a function with a result. A non-zero
    // requestSize makes the task own a buffer. The id pointer is null, so callers read the id from
    // the task.
    ML_TASK* NewTask(ML_STEP step = RecordStep, u16 requestSize = 0)
    {
        ML_TASK* t = nullptr;
        EXPECT_EQ(MLCreateTask(&t, nullptr, ML_PROTOCOL_IPX, 0, 3, 20, 1, step, nullptr, 0, 0, 0, requestSize,
                               nullptr, nullptr, nullptr, nullptr, 0, "public", 0),
                  0u);
        return t;
    }
    long baseline = 0;
};

} // namespace

TEST_F(Tasks, HeadTaskAloneIsSteppedRepeatedly)
{
    // The head task is counted too, so a list without requests has a count of 1.
    EXPECT_EQ(g_mlTasks.count, 1);
    EXPECT_EQ(MLRunSteps(3), 0u);
    EXPECT_EQ(g_stepped, (std::vector<u16>{0, 0, 0}));
}

TEST_F(Tasks, StepsGoRoundTheListInOrder)
{
    ML_TASK* a = NewTask();
    ML_TASK* b = NewTask();
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    for (int i = 0; i < 4; ++i) {
        // One step per call, so the cursor must keep its place between calls. Four steps over
        // head, 1 and 2 wrap round to the head.
        MLRunSteps(1);
    }
    EXPECT_EQ(g_stepped, (std::vector<u16>{0, 1, 2, 0}));
}

TEST_F(Tasks, TaskEndingItselfKeepsTheRotation)
{
    NewTask(SelfEndingStep);
    NewTask();
    // The steps are head, 1 (which frees itself), 2, head, 2. The scheduler has to go on to task 2
    // although the task it just stepped no longer exists.
    MLRunSteps(5);
    EXPECT_EQ(g_stepped, (std::vector<u16>{0, 1, 2, 0, 2}));
    EXPECT_EQ(g_mlTasks.count, 2);
}

TEST_F(Tasks, UnlinkingTheCursorMovesIt)
{
    ML_TASK* a = NewTask();
    ML_TASK* b = NewTask();
    MLRunSteps(1); // cursor now a
    ASSERT_EQ(g_mlTasks.cursor, a);
    // Freeing the task the cursor points at must move the cursor on to the next task, or the next
    // step would use freed memory.
    MLFreeTask(a);
    EXPECT_EQ(g_mlTasks.cursor, b);
    MLRunSteps(1); // cursor back at the head after b
    MLFreeTask(b);
    EXPECT_EQ(g_mlTasks.count, 1);
    EXPECT_EQ(g_mlTasks.cursor, g_mlTasks.headTask);
    MLUnlinkTask(nullptr);
}

TEST_F(Tasks, LastTaskAsCursorMovesItToTheHead)
{
    NewTask();
    ML_TASK* b = NewTask();
    NewTask();
    MLRunSteps(2); // cursor now b
    ASSERT_EQ(g_mlTasks.cursor, b);
    // The new task is reached through b->next, as tasks are linked in the order of their creation.
    ML_TASK* c = b->next;
    MLRunSteps(1); // cursor now c, the last
    ASSERT_EQ(g_mlTasks.cursor, c);
    // The freed task has no successor, so the cursor must wrap to the head.
    MLFreeTask(c);
    EXPECT_EQ(g_mlTasks.cursor, g_mlTasks.headTask);
}

TEST_F(Tasks, Cancel)
{
    NewTask();
    ML_TASK* b = NewTask();
    NewTask();
    NewTask(RecordStep, 100); // owns a buffer: cancel frees it
    // The four tasks have ids 1 to 4. Id 0 is refused as invalid, while 77 is a possible id that
    // no task has.
    EXPECT_EQ(MLCancelTask(0), ML_ERR_BAD_TASK_ID);
    EXPECT_EQ(MLCancelTask(77), ML_ERR_TASK_NOT_FOUND);
    EXPECT_EQ(MLCancelTask(b->id), 0u);
    EXPECT_EQ(g_mlTasks.count, 4);
    EXPECT_EQ(MLFindTask(2), nullptr);
    EXPECT_EQ(MLCancelTask(4), 0u);
    MLRunSteps(4);
    // With 2 and 4 cancelled, the rotation is head, 1, 3 and head again.
    EXPECT_EQ(g_stepped, (std::vector<u16>{0, 1, 3, 0}));
}

TEST_F(Tasks, CancelOfARunningTaskIsDeferredToItsRunner)
{
    ML_TASK* a = NewTask();
    // Set by hand to act as a runner that is inside the task. Cancel then only marks the task,
    // which stays in the list and can still be found.
    a->running = 1;
    EXPECT_EQ(MLCancelTask(a->id), 0u);
    EXPECT_EQ(MLFindTask(a->id), a);
    EXPECT_TRUE(a->cancelled);
    // Shut-down detaches it from the list; the runner then frees it.
    MLShutdown();
    EXPECT_EQ(g_mlTasks.count, 0);
    EXPECT_FALSE(a->linked);
    // Plays the runner's part. Shut-down left the block alive, so without this call the baseline
    // check in TearDown would fail.
    MLFreeTask(a);
}

TEST_F(Tasks, CreatorFailureAtEveryAllocationLeavesNothing)
{
    // Makes the n-th allocation fail, with n rising until the creator succeeds. Each failed round
    // must leave the out pointer, the task count and the live blocks as they were.
    for (unsigned n = 1;; ++n) {
        long live = MLLiveBlocks();
        u16 count = g_mlTasks.count;
        // A value that is neither null nor a real task, so that even a null written on failure is
        // noticed.
        ML_TASK* t = reinterpret_cast<ML_TASK*>(1);
        u16 id = 0;
        MLTestFailAllocation(n);
        u32 r = MLCreateStreamTask(&t, &id, ML_PROTOCOL_IPX, 0, 3, ATOM_USER_LIST, 0, RecordStep, nullptr, 4096,
                                   nullptr, nullptr, nullptr, nullptr, "c", 148, "/tmp/some file name");
        MLTestFailAllocation(0);
        if (r == 0) {
            // Success at n = 6 or later means that at least five allocations were each made to
            // fail.
            EXPECT_GT(n, 5u);
            u32 capacity = t->stream->capacity;
            EXPECT_EQ(capacity, ML_STREAM_CAPACITY);
            EXPECT_EQ(t->chunkSize, 4096);
            EXPECT_EQ(t->address.socket, 0);
            EXPECT_STREQ(t->fileName, "/tmp/some file name");
            MLFreeTask(t);
            break;
        }
        EXPECT_EQ(r, ML_ERR_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(t, reinterpret_cast<ML_TASK*>(1)) << "out pointer written on failure";
        EXPECT_EQ(g_mlTasks.count, count);
        EXPECT_EQ(MLLiveBlocks(), live);
    }
}

TEST_F(Tasks, SnmpTaskTakesTheDestinationSocketAndKeepsTheDeviceSocket)
{
    ML_ADDRESS addr{};
    addr.protocolSelector = 4;
    addr.socket = 0x4001;
    addr.serverType = 0x056B;
    ML_TASK* t = nullptr;
    u16 id = 0;
    ASSERT_EQ(MLCreateSnmpTask(&t, &id, ML_PROTOCOL_IPX, 5, 0, 20, 0, RecordStep, nullptr, 32, nullptr, nullptr,
                               nullptr, &addr, ML_SOCKET_SNMP, "public", 40),
              0u);
    EXPECT_EQ(t->id, id);
    EXPECT_EQ(t->deviceSocket, 0x4001);
    // The task's own copy of the address gets the socket passed as an argument. The caller's
    // socket is kept in deviceSocket, and the caller's structure is not changed.
    EXPECT_EQ(t->address.socket, ML_SOCKET_SNMP);
    EXPECT_EQ(addr.socket, 0x4001);
    EXPECT_EQ(t->retries, 1); // 0 is taken as 1
    EXPECT_NE(t->request, nullptr);
    EXPECT_NE(t->reply, nullptr);
    EXPECT_NE(t->work, nullptr);
    EXPECT_NE(t->extra, nullptr);
    EXPECT_NE(t->snmpContext, nullptr);
    EXPECT_EQ(t->stream, nullptr);
    EXPECT_EQ(t->communityLength, 6);
    EXPECT_EQ(t->spxSlot, ML_NO_SPX_SLOT);
}

TEST_F(Tasks, CredentialBlockKeepsAllBytes)
{
    // The zeros at bytes 3 and 4 would end a string copy after three bytes. The mark at byte 68
    // shows that the last of the 69 bytes arrives too.
    u8 block[ML_CREDENTIALS_SIZE] = {1, 0x12, 0x34, 0, 0, 7};
    block[68] = 0xEE;
    ML_TASK* t = nullptr;
    ASSERT_EQ(MLCreateSnmpTask(&t, nullptr, ML_PROTOCOL_IPX, 0, 3, 20, 0, RecordStep, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, ML_SOCKET_SNMP, block, 0),
              0u);
    EXPECT_EQ(t->communityLength, 69);
    EXPECT_EQ(std::memcmp(t->community, block, 69), 0);

    // A long community string is cut to the field less its NUL.
    std::string longName(100, 'x');
    ML_TASK* u = nullptr;
    ASSERT_EQ(MLCreateSnmpTask(&u, nullptr, ML_PROTOCOL_IPX, 0, 3, 20, 0, RecordStep, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, ML_SOCKET_SNMP, longName.c_str(), 0),
              0u);
    EXPECT_EQ(u->communityLength, 68);
    EXPECT_EQ(u->community[68], 0);
}

TEST_F(Tasks, NativeTaskUsesUpItsIdEvenWhenItFails)
{
    u16 id = 0;
    // Not reset before the second creation, which must succeed, so the armed failure is used up by
    // one allocation.
    MLTestFailAllocation(1);
    EXPECT_EQ(MLCreateNativeTask(&id, ML_PROTOCOL_IPX, 0, 3, 2, RecordStep, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, "public"),
              nullptr);
    EXPECT_EQ(id, 1);
    ML_TASK* t = MLCreateNativeTask(&id, ML_PROTOCOL_IPX, 0, 3, 2, RecordStep, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, "public");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(t->state, ML_STATE_WAITING);
    EXPECT_EQ(t->retriesLeft, 0);
    EXPECT_EQ(g_mlTasks.count, 2);
    MLUnlinkTask(t);
}

TEST_F(Tasks, FindStreamTaskLooksOnlyAtStreamTasks)
{
    g_mlTasks.headTask->spxConnection = 5;
    ML_TASK* plain = NewTask();
    // Neither the head nor this task has a stream, so the matching connection number must not be
    // enough, even with a slot set.
    plain->spxConnection = 5;
    plain->spxSlot = 0;
    EXPECT_EQ(MLFindStreamTask(5), nullptr);
    ML_TASK* s = nullptr;
    ASSERT_EQ(MLCreateStreamTask(&s, nullptr, ML_PROTOCOL_IPX, 0, 3, ATOM_CONFIG, 0, RecordStep, nullptr, 0,
                                 nullptr, nullptr, nullptr, nullptr, "", 0),
              0u);
    s->spxConnection = 5;
    EXPECT_EQ(MLFindStreamTask(5), nullptr); // no connection yet
    s->spxSlot = 1;
    EXPECT_EQ(MLFindStreamTask(5), s);
    EXPECT_EQ(MLFindStreamTask(6), nullptr);
}

TEST_F(Tasks, IdsWrapWithoutZeroOrLiveIds)
{
    ML_TASK* first = NewTask(); // id 1 stays alive
    ASSERT_EQ(first->id, 1);
    // The next ids are 0xFFFE and 0xFFFF. The counter then wraps, passes over 0 and the live 1,
    // and gives 2.
    g_mlTasks.idCounter = 0xFFFE;
    EXPECT_EQ(NewTask()->id, 0xFFFE);
    EXPECT_EQ(NewTask()->id, 0xFFFF);
    EXPECT_EQ(NewTask()->id, 2); // neither 0 nor the live 1
    EXPECT_TRUE(MLIsInitialised());
}

TEST_F(Tasks, InitAndShutdownCyclesLeaveNothing)
{
    NewTask(RecordStep, 64);
    MLInit(ML_PROTOCOL_IPX); // a second start without shut-down ends what was there
    EXPECT_EQ(g_mlTasks.count, 1);
    for (int i = 0; i < 3; ++i) {
        NewTask(RecordStep, 64);
        MLShutdown();
        EXPECT_EQ(MLLiveBlocks(), baseline);
        // Starts the library again for the next round's NewTask and, after the last round, for
        // TearDown.
        MLInit(0);
    }
}

namespace {

// A step that answers the scripted results one after the other.
std::vector<u32> g_script;
std::size_t g_scriptAt = 0;
// Does not check the end of the script, so each script must finish with a result that stops the
// runner.
u32 ScriptedStep(ML_TASK*) { return g_script[g_scriptAt++]; }
int g_reports = 0;
u32 CountReports(u32, void*)
{
    ++g_reports;
    return 0;
}

} // namespace

// 0, ML_END_OF_LIST and ML_MORE_DATA keep the runner going. ML_TASK_DONE ends the run with 0, and
// an error ends it with that error.
TEST_F(Tasks, QuietRunnerStepsToTheEndWithoutReportingItems)
{
    struct Case {
        std::vector<u32> steps;
        u32 result;
    } cases[] = {
        {{0, 0, ML_TASK_DONE}, 0},
        {{ML_END_OF_LIST, ML_MORE_DATA, ML_TASK_DONE}, 0},
        {{0, ML_ERR_TIMEOUT}, ML_ERR_TIMEOUT},
        {{ML_ERR_SNMP + 2}, ML_ERR_SNMP + 2},
    };
    for (const Case& c : cases) {
        ML_TASK* t = NewTask();
        t->async = 0;
        t->itemCallback = CountReports;
        g_script = c.steps;
        g_scriptAt = 0;
        g_reports = 0;
        EXPECT_EQ(MLRunTaskQuiet(t, ScriptedStep), c.result);
        // The whole script was used: the runner neither stopped early nor stepped again after the
        // final result.
        EXPECT_EQ(g_scriptAt, c.steps.size());
        EXPECT_EQ(g_reports, 0);
        EXPECT_EQ(g_mlTasks.count, 1); // the task ended and is gone
    }
    // The reporting runner hands every step's result to the callback.
    ML_TASK* t = NewTask();
    t->async = 0;
    t->itemCallback = CountReports;
    g_script = {0, ML_TASK_DONE};
    g_scriptAt = 0;
    g_reports = 0;
    EXPECT_EQ(MLRunTask(t, ScriptedStep), 0u);
    // Two steps give two reports, so the final ML_TASK_DONE is reported as well.
    EXPECT_EQ(g_reports, 2);
}
