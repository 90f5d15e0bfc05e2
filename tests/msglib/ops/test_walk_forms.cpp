// The engine's framework walk forms with tables of the test's own: the GetNext to a row then
// the Get of it, and the column walk; rows go to the item callback under their dataTag, the
// walk goes on from the instance returned and ends at its room or its row limit.
#include <string>
#include <vector>

#include "msglib/ops/engine.h"
#include "ops_fixture.h"

namespace {

using namespace opstest;

constexpr u8 kAtom = ATOM_ZONE_LIST; // borrowed for the test, put back afterwards

#pragma pack(push, 1)
// Packed so that the offsets in kColumns hold: number at 0 with 4 bytes, text at 4 with 16, 20
// bytes in all.
struct Row {
    u32 number;
    char text[16];
};
#pragma pack(pop)

// A copy of what one callback saw. The values are copied because the row buffer belongs to Walk
// and is gone when the checks run.
struct Seen {
    u32 code;
    u16 tag;
    bool record;
    u32 number;
    std::string text;
};
std::vector<Seen> g_seen;
// At the end of a walk and on failure the item carries no record, so number and text are then
// stored as 0 and empty.
u32 Items(u32 code, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    const Row* row = static_cast<const Row*>(item->record);
    g_seen.push_back({code, item->dataTag, row != nullptr, row ? row->number : 0, row ? row->text : ""});
    return 0;
}

u32 g_word = 0;
// Stores the status in g_word, the word g_row points to, and returns 0 through the comma operator.
u32 Completion(u32 s, IPX_REQUEST_BLOCK*) { return g_word = s, 0; }

// Each entry ties a column's object to an offset and size in Row.
const MLItem kColumns[] = {
    {MLEnt({99, 1, 1, 1}), {0, 4, MLC_U32, 0}, 0},
    {MLEnt({99, 1, 1, 2}), {4, 16, MLC_TEXT, 0}, 0},
};
// Not const, because tests change room and maxRows between walks.
MLWalkRow g_walk = {kColumns, 2, 0, 0, 0, ML_NO_COUNT, 0xFFFF, 0, nullptr};
// The closing 17 is the dataTag each item must carry; form is overwritten by Walk before each
// request.
MLAtomRow g_row = {kAtom, ML_FORM_COLUMN_WALK, &g_word, Completion, sizeof(Row), ML_CLEAR_NONE, nullptr,
                     nullptr, &g_walk, 1, nullptr, nullptr, 17};

// Passes its own address on to the engine along with the arguments.
u32 Handler(const MLGetArgs& a) { return MLOpsFrameworkGet(a, Handler); }

class WalkForms : public Ops {
protected:
    static void SetUpTestSuite()
    {
        Ops::SetUpTestSuite();
        // A table with gaps: rows 1, 3 and 7.
        for (int n : {1, 3, 7}) {
            // Values follow from the instance, so a mixed-up row is noticed: instance 3 holds 30
            // and "row3".
            sim->SetObject("R2", E("E.99.1.1.1." + std::to_string(n)), "integer", std::to_string(n * 10));
            sim->SetObject("R2", E("E.99.1.1.2." + std::to_string(n)), "octets", "row" + std::to_string(n));
        }
    }
    // The current row of the atom has to be saved before g_row replaces it, or TearDown would have
    // nothing to put back. The limits are reset as g_walk is shared by all tests here.
    void SetUp() override
    {
        Ops::SetUp();
        saved = MLAtomRowOf(kAtom);
        MLRegisterAtomRow(kAtom, &g_row);
        MLRegisterHandler(ML_REQ_GET, kAtom, Handler);
        g_seen.clear();
        g_walk.room = 0xFFFF;
        g_walk.maxRows = 0;
    }
    void TearDown() override
    {
        MLRegisterHandler(ML_REQ_GET, kAtom, ML_GET_HANDLER{});
        MLRegisterAtomRow(kAtom, saved);
        Ops::TearDown();
    }
    // Both walk forms run on the same tables; only the form in the shared row differs.
    u32 Walk(u8 form)
    {
        g_row.form = form;
        ML_ADDRESS a = Address("R2");
        Row buffer{};
        ML_REQUEST r = Request(ML_REQ_GET, kAtom, &a, &buffer);
        r.recordCallback = Items;
        return MLRequest(&r);
    }
    const MLAtomRow* saved = nullptr;
};

// The GetNexts start from 0, 1, 3 and 7, and the last runs past the table. The walk returns 0; its
// end is told to the callback, as three rows, ML_END_OF_LIST and then ML_TASK_DONE.
TEST_F(WalkForms, ColumnWalkDeliversEachRowAndGoesOnFromTheInstanceReturned)
{
    EXPECT_EQ(Walk(ML_FORM_COLUMN_WALK), 0u);
    auto reqs = Requests("R2", "getnext");
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_EQ(reqs[0], Es({"E.99.1.1.1.0", "E.99.1.1.2.0"}));
    EXPECT_EQ(reqs[2], Es({"E.99.1.1.1.3", "E.99.1.1.2.3"}));
    EXPECT_EQ(reqs[3], Es({"E.99.1.1.1.7", "E.99.1.1.2.7"}));
    ASSERT_EQ(g_seen.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_seen[i].code, 0u);
        EXPECT_EQ(g_seen[i].tag, 17);
        EXPECT_TRUE(g_seen[i].record);
    }
    EXPECT_EQ(g_seen[1].number, 30u);
    EXPECT_EQ(g_seen[2].text, "row7");
    EXPECT_EQ(g_seen[3].code, ML_END_OF_LIST);
    EXPECT_FALSE(g_seen[3].record);
    EXPECT_EQ(g_seen[4].code, ML_TASK_DONE);
}

// GetNext asks only for the first column to find a row, and a Get then fetches both. Three rows
// cost seven requests, against four in the column walk.
TEST_F(WalkForms, RowWalkFindsEachRowThenGetsIt)
{
    EXPECT_EQ(Walk(ML_FORM_ROW_WALK), 0u);
    auto next = Requests("R2", "getnext");
    auto get = Requests("R2", "get");
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(next[1], Es({"E.99.1.1.1.1"}));
    ASSERT_EQ(get.size(), 3u);
    EXPECT_EQ(get[1], Es({"E.99.1.1.1.3", "E.99.1.1.2.3"}));
    ASSERT_EQ(g_seen.size(), 5u);
    EXPECT_EQ(g_seen[0].number, 10u);
    EXPECT_EQ(g_seen[2].text, "row7");
    EXPECT_EQ(g_seen[3].code, ML_END_OF_LIST);
}

TEST_F(WalkForms, WalksStopAtTheirRowLimitAndRefuseInstancesBeyondTheirRoom)
{
    for (u8 form : {ML_FORM_COLUMN_WALK, ML_FORM_ROW_WALK}) {
        g_seen.clear();
        // Two rows, the end and the task's completion make four calls; a limit of 0 means no
        // limit.
        g_walk.maxRows = 2;
        g_walk.room = 0xFFFF;
        EXPECT_EQ(Walk(form), 0u);
        ASSERT_EQ(g_seen.size(), 4u);
        EXPECT_EQ(g_seen[2].code, ML_END_OF_LIST);

        g_seen.clear();
        g_walk.maxRows = 0;
        // Instance 7 is above a room of 5. The walk fails there instead of skipping the row, and
        // no ML_TASK_DONE follows the failure.
        g_walk.room = 5;
        EXPECT_EQ(Walk(form), ML_ERR_BAD_VARIABLE);
        ASSERT_EQ(g_seen.size(), 3u); // rows 1 and 3, then the failure
        EXPECT_EQ(g_seen[2].code, ML_ERR_BAD_VARIABLE);
    }
}

// Without this check a router that repeats a name would keep the walk going for ever; here it ends
// after one request.
TEST_F(WalkForms, ANameThatDoesNotIncreaseEndsTheWalk)
{
    sim->Fault("R2", R"({"kind": "repeat_getnext", "service": "snmp", "pdu": "getnext"})");
    EXPECT_EQ(Walk(ML_FORM_COLUMN_WALK), ML_ERR_BAD_VARIABLE);
    EXPECT_EQ(Requests("R2").size(), 1u);
}

} // namespace
