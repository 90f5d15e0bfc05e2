// Request entry, handler tables, registration and initialisation.
#include <gtest/gtest.h>

#include "msglib/core/mlentry.h"
#include "msglib/core/mlmem.h"

namespace {

// Requests go into the library through MLRequest or the direct MLCall functions, and the tests
// compare the result codes and what the registered handlers received. The fake handlers note their
// arguments in one global record, which has to be cleared before its counts are compared.
// Registrations outlive MLShutdown, so a test that registers a handler also has to see it removed,
// either by the fixture or by itself. The fixture shuts the library down around each test and
// checks that no memory blocks remain.
struct Calls {
    int count = 0;
    // No test registers a handler for atom 0xFF, so the starting value cannot pass for a call that
    // never came.
    u8 lastAtom = 0xFF;
    u16 lastRetries = 0;
    const void* lastKey = nullptr;
    void* lastSecond = nullptr;
};
Calls g_calls;

// Get and get-next-entry requests share one handler type, so this function can be registered for
// both.
u32 FakeGet(const MLGetArgs& a)
{
    ++g_calls.count;
    g_calls.lastAtom = a.atom;
    g_calls.lastRetries = a.retries;
    g_calls.lastKey = a.key;
    g_calls.lastSecond = a.secondBuffer;
    return 0;
}
// Bit 16 lies above the 16 bits that MLRequest hands back, so the two ways of calling give
// different answers: 0x8010 and 0x18010.
u32 HighHalfGet(const MLGetArgs&) { return 0x18010; }
u32 FakeSet(const MLSetArgs& a)
{
    ++g_calls.count;
    g_calls.lastAtom = a.atom;
    // A result other than 0 shows that the handler's own code reaches the caller.
    return 0x8013;
}
u32 FakeDelete(const MLDeleteEntryArgs& a)
{
    ++g_calls.count;
    g_calls.lastAtom = a.atom;
    return 0;
}

class Entry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shutdown comes before the count. Blocks left from earlier would otherwise be part of
        // the baseline, and their release in TearDown would upset the comparison.
        MLShutdown();
        g_calls = {};
        baseline = MLLiveBlocks();
    }
    void TearDown() override
    {
        // These are the atoms that the tests leave registered. An empty handler takes the
        // registration away, and each atom is cleared for four request types, whichever the test
        // used.
        for (u8 atom : {15, 16, 31, 40}) {
            MLRegisterHandler(ML_REQ_GET, atom, ML_GET_HANDLER{});
            MLRegisterHandler(ML_REQ_GET_NEXT_ENTRY, atom, ML_GET_HANDLER{});
            MLRegisterHandler(ML_REQ_SET, atom, ML_SET_HANDLER{});
            MLRegisterHandler(ML_REQ_DELETE_ENTRY, atom, ML_DELETE_ENTRY_HANDLER{});
        }
        MLShutdown();
        EXPECT_EQ(MLLiveBlocks(), baseline);
    }
    static u32 Request(u8 type, u8 atom)
    {
        ML_REQUEST r{};
        r.requestType = type;
        r.atom = atom;
        r.retries = 3;
        return MLRequest(&r);
    }
    long baseline = 0;
};

} // namespace

TEST_F(Entry, DispatchBeforeInit)
{
    struct Case {
        u8 type;
        u8 atom;
        // The table fixes the order of the checks. For type 8, atom 63 is an illegal call even
        // before initialisation, while an atom in range is told that the library is not
        // initialised; so is the unknown type 200. Types 1, 5, 6 and 7 succeed without
        // initialisation, and type 6 does not mind atom 99.
        u32 want;
    } cases[] = {
        {8, 0, ML_ERR_NOT_INITIALISED},  {8, 63, ML_ERR_ILLEGAL_CALL}, {10, 62, ML_ERR_NOT_INITIALISED},
        {14, 31, ML_ERR_NOT_INITIALISED}, {4, 0, ML_ERR_TASK_LIST_EMPTY}, {5, 0, 0},
        {6, 99, 0},                       {7, 0, 0},                    {2, 0, ML_ERR_BAD_TASK_ID},
        {1, 0, 0},                    {16, 63, ML_ERR_ILLEGAL_CALL},
        {200, 0, ML_ERR_NOT_INITIALISED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Request(c.type, c.atom), c.want) << "type " << int(c.type) << " atom " << int(c.atom);
    }
    ML_REQUEST cancel{};
    cancel.requestType = ML_REQ_CANCEL;
    cancel.taskId = 7;
    EXPECT_EQ(MLRequest(&cancel), ML_ERR_TASK_NOT_FOUND);
    // The tables answer MLNotSupported before any MLInit.
    MLGetArgs a{};
    a.atom = 5;
    // Direct calls do not look at the initialised state: an atom in range but without a handler
    // gets the same answer as one far outside the tables.
    EXPECT_EQ(MLCallGet(a), ML_ERR_ILLEGAL_CALL);
    a.atom = 200;
    EXPECT_EQ(MLCallGet(a), ML_ERR_ILLEGAL_CALL);
}

TEST_F(Entry, DispatchAfterInit)
{
    MLInit(ML_PROTOCOL_IPX);
    // The result of MLInit is not checked because it is an error here: no transport is available.
    // The library is usable all the same, and that is what the test needs.
    ASSERT_TRUE(MLIsInitialised());
    struct Case {
        u8 type;
        u8 atom;
        // After initialisation an unknown type such as 17 or 255 becomes an illegal call, and type
        // 4, refused before for an empty task list, succeeds.
        u32 want;
    } cases[] = {
        {9, 0, ML_ERR_ILLEGAL_CALL},  {17, 0, ML_ERR_ILLEGAL_CALL}, {255, 0, ML_ERR_ILLEGAL_CALL},
        {16, 0, 0},                   {16, 63, ML_ERR_ILLEGAL_CALL}, {8, 63, ML_ERR_ILLEGAL_CALL},
        {8, 1, ML_ERR_ILLEGAL_CALL},  {11, 0, ML_ERR_ILLEGAL_CALL}, {13, 0, ML_ERR_ILLEGAL_CALL},
        {15, 2, ML_ERR_ILLEGAL_CALL}, {4, 0, 0},
    };
    // The count is taken after MLInit, so it includes the head task, and a refused request must
    // leave it unchanged.
    u16 count = g_mlTasks.count;
    for (const Case& c : cases) {
        EXPECT_EQ(Request(c.type, c.atom), c.want) << "type " << int(c.type) << " atom " << int(c.atom);
    }
    // A slot without a handler creates no task.
    EXPECT_EQ(g_mlTasks.count, count);
}

TEST_F(Entry, RegisteredHandlersReceiveTheirAtomAndSurviveRestart)
{
    // Registration works before the library is initialised.
    ASSERT_EQ(MLRegisterHandler(ML_REQ_GET, 15, FakeGet), 0u);
    ASSERT_EQ(MLRegisterHandler(ML_REQ_GET, 16, FakeGet), 0u);
    ASSERT_EQ(MLRegisterHandler(ML_REQ_SET, 16, FakeSet), 0u);
    ASSERT_EQ(MLRegisterHandler(ML_REQ_DELETE_ENTRY, 31, FakeDelete), 0u);
    ASSERT_EQ(MLRegisterHandler(ML_REQ_GET_NEXT_ENTRY, 40, FakeGet), 0u);
    EXPECT_EQ(MLRegisterHandler(ML_REQ_GET, 63, FakeGet), ML_ERR_ILLEGAL_CALL);
    EXPECT_EQ(MLRegisterHandler(9, 1, FakeGet), ML_ERR_ILLEGAL_CALL);
    EXPECT_EQ(MLRegisterHandler(ML_REQ_GET, 1, FakeSet), ML_ERR_ILLEGAL_CALL); // set handler under a get type

    // The handlers are registered once, outside the loop, so the second round shows that they are
    // still there after a shutdown and a new start.
    for (int round = 0; round < 2; ++round) {
        MLInit(ML_PROTOCOL_IPX);
        g_calls = {};
        EXPECT_EQ(Request(8, 15), 0u);
        EXPECT_EQ(g_calls.lastAtom, 15);
        EXPECT_EQ(Request(8, 16), 0u);
        EXPECT_EQ(g_calls.lastAtom, 16);
        EXPECT_EQ(g_calls.lastRetries, 3);
        EXPECT_EQ(Request(10, 16), 0x8013u);
        EXPECT_EQ(Request(14, 31), 0u);
        EXPECT_EQ(g_calls.lastAtom, 31);
        // Four calls were counted: two gets, one set and one delete. The set counts although it
        // answered with an error.
        EXPECT_EQ(g_calls.count, 4);
        EXPECT_EQ(Request(8, 17), ML_ERR_ILLEGAL_CALL);
        MLShutdown();
    }

    // Request type 12 hands the key and the second buffer through; retries 0 arrives as 1.
    MLInit(ML_PROTOCOL_IPX);
    // Only the addresses of these two matter; the fake handler stores the pointers and does not
    // read through them.
    int key = 0, second = 0;
    ML_REQUEST r{};
    r.requestType = ML_REQ_GET_NEXT_ENTRY;
    r.atom = 40;
    r.key = &key;
    r.secondBuffer = &second;
    r.retries = 0;
    EXPECT_EQ(MLRequest(&r), 0u);
    EXPECT_EQ(g_calls.lastKey, &key);
    EXPECT_EQ(g_calls.lastSecond, &second);
    EXPECT_EQ(g_calls.lastRetries, 1);
}

TEST_F(Entry, RequestHandsBackLowHalfDirectCallTheWholeResult)
{
    MLRegisterHandler(ML_REQ_GET, 15, HighHalfGet);
    MLInit(ML_PROTOCOL_IPX);
    EXPECT_EQ(Request(8, 15), 0x8010u);
    MLGetArgs a{};
    a.atom = 15;
    EXPECT_EQ(MLCallGet(a), 0x18010u);
    MLRegisterHandler(ML_REQ_GET, 15, ML_GET_HANDLER{});
}

TEST_F(Entry, InitWithoutProtocolStillMakesTheLibraryUsable)
{
    EXPECT_EQ(MLInit(0), ML_ERR_PROTOCOL);
    // MLInit reports the missing protocol but still builds the task list, with a head task of id 0
    // as its only entry and the cursor on it.
    EXPECT_TRUE(MLIsInitialised());
    EXPECT_EQ(g_mlTasks.count, 1);
    EXPECT_EQ(g_mlTasks.cursor, g_mlTasks.headTask);
    EXPECT_EQ(g_mlTasks.headTask->id, 0);
    // The driver is not started in this test, so IPX is not offered either.
    EXPECT_EQ(MLInit(ML_PROTOCOL_IPX), ML_ERR_PROTOCOL);
    // A second MLInit does not add another head task. Id 0 belongs to that task, so the first new
    // id is 1.
    EXPECT_EQ(g_mlTasks.count, 1);
    EXPECT_EQ(MLNewTaskId(), 1);
}

TEST_F(Entry, InitThatRunsOutOfMemoryRefusesRequests)
{
    // The failure is armed before MLInit so that it hits an allocation made there. Afterwards the
    // library answers as if it had never been started: type 8 is not initialised and type 4 finds
    // an empty task list.
    MLTestFailAllocation(1);
    EXPECT_EQ(MLInit(ML_PROTOCOL_IPX), ML_ERR_NO_MEMORY);
    EXPECT_FALSE(MLIsInitialised());
    EXPECT_EQ(Request(8, 0), ML_ERR_NOT_INITIALISED);
    EXPECT_EQ(Request(4, 0), ML_ERR_TASK_LIST_EMPTY);
}

TEST_F(Entry, ShutdownMakesLaterRequestsRefused)
{
    MLInit(ML_PROTOCOL_IPX);
    MLShutdown();
    EXPECT_EQ(Request(8, 0), ML_ERR_NOT_INITIALISED);
    // The head task goes too, so neither the count nor the pointer may still refer to a released
    // task.
    EXPECT_EQ(g_mlTasks.count, 0);
    EXPECT_EQ(g_mlTasks.headTask, nullptr);
}

TEST(ResultCodes, KnownCodes)
{
    EXPECT_TRUE(MLIsKnownResult(0));
    EXPECT_TRUE(MLIsKnownResult(0x8001));
    EXPECT_TRUE(MLIsKnownResult(0x803B));
    // The known codes have gaps, so comparing with the lowest and highest is not enough: 0x802D
    // and 0x8034 lie between 0x8001 and 0x803B and are unknown. 0x803C is just past the highest
    // code tested as known.
    EXPECT_FALSE(MLIsKnownResult(0x802D));
    EXPECT_FALSE(MLIsKnownResult(0x8034));
    EXPECT_FALSE(MLIsKnownResult(0x803C));
    EXPECT_FALSE(MLIsKnownResult(1));
}

namespace {

// Handlers that answer a 32-bit value of their own type, above the 16 bits MLRequest keeps.
u32 Get8(const MLGetArgs&) { return 0x10008; }
// The last digit is the request type in hexadecimal, B for 11 and F for 15, so a call that lands
// in the wrong table shows in the failure message which one it reached.
u32 Get11(const MLGetArgs&) { return 0x1000B; }
u32 Get12(const MLGetArgs&) { return 0x1000C; }
u32 Get15(const MLGetArgs&) { return 0x1000F; }
u32 Set10(const MLSetArgs&) { return 0x1000A; }
u32 SetEntry13(const MLSetEntryArgs&) { return 0x1000D; }
u32 Delete14(const MLDeleteEntryArgs&) { return 0x1000E; }

} // namespace

TEST_F(Entry, DirectCallsReachTheirTypesHandlerWithItsWholeResult)
{
    MLRegisterHandler(ML_REQ_GET, 20, Get8);
    MLRegisterHandler(ML_REQ_GET_ENTRY, 20, Get11);
    MLRegisterHandler(ML_REQ_GET_NEXT_ENTRY, 20, Get12);
    MLRegisterHandler(ML_REQ_GET_EXACT_ENTRY, 20, Get15);
    MLRegisterHandler(ML_REQ_SET, 20, Set10);
    MLRegisterHandler(ML_REQ_SET_ENTRY, 20, SetEntry13);
    MLRegisterHandler(ML_REQ_DELETE_ENTRY, 20, Delete14);
    MLInit(ML_PROTOCOL_IPX);
    // Atom 20 has a handler for each of the seven types, 63 is a value that registration refuses,
    // and 255 is the largest a u8 can hold. The last two must be turned away by each direct call,
    // not used to index a table.
    for (u8 atom : {u8{20}, u8{63}, u8{255}}) {
        SCOPED_TRACE(int(atom));
        const bool mine = atom == 20;
        MLGetArgs g{};
        g.atom = atom;
        MLSetArgs s{};
        s.atom = atom;
        MLSetEntryArgs se{};
        se.atom = atom;
        MLDeleteEntryArgs d{};
        d.atom = atom;
        EXPECT_EQ(MLCallGet(g), mine ? 0x10008u : ML_ERR_ILLEGAL_CALL);
        EXPECT_EQ(MLCallGetEntry(g), mine ? 0x1000Bu : ML_ERR_ILLEGAL_CALL);
        EXPECT_EQ(MLCallGetNextEntry(g), mine ? 0x1000Cu : ML_ERR_ILLEGAL_CALL);
        // This is the direct call for exact-entry requests, type 15, although its name does not
        // say so.
        EXPECT_EQ(MLCallGetEntry2(g), mine ? 0x1000Fu : ML_ERR_ILLEGAL_CALL);
        EXPECT_EQ(MLCallSet(s), mine ? 0x1000Au : ML_ERR_ILLEGAL_CALL);
        EXPECT_EQ(MLCallSetEntry(se), mine ? 0x1000Du : ML_ERR_ILLEGAL_CALL);
        EXPECT_EQ(MLCallDeleteEntry(d), mine ? 0x1000Eu : ML_ERR_ILLEGAL_CALL);
    }
    // Atom 20 is not among those that TearDown clears, so its handlers are removed here; otherwise
    // they would stay registered for later tests.
    MLRegisterHandler(ML_REQ_GET, 20, ML_GET_HANDLER{});
    MLRegisterHandler(ML_REQ_GET_ENTRY, 20, ML_GET_HANDLER{});
    MLRegisterHandler(ML_REQ_GET_NEXT_ENTRY, 20, ML_GET_HANDLER{});
    MLRegisterHandler(ML_REQ_GET_EXACT_ENTRY, 20, ML_GET_HANDLER{});
    MLRegisterHandler(ML_REQ_SET, 20, ML_SET_HANDLER{});
    MLRegisterHandler(ML_REQ_SET_ENTRY, 20, ML_SET_ENTRY_HANDLER{});
    MLRegisterHandler(ML_REQ_DELETE_ENTRY, 20, ML_DELETE_ENTRY_HANDLER{});
}
