// A router's zone table: its order, the look-up by network with one walking position, the
// chooser that lists each zone once, and tables read from simulated routers (atom 39).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/shared/mlrequest.h"
#include "devices/config/lists/zonetable.h"
#include "lists_fixture.h"
#include "msglib/ipxdrv.h"
#include "msglib/mlapi.h"
#include "platform/win/ticks.h"
#include "tests/sim/simproc.h"

namespace {

using liststest::ListsTest;

struct Zone {
    const char* name;
    WORD start, end, valid;
};

// The entries go in through the list's own AddEntry, so a CATZoneTable sorts them while a plain
// CList keeps them in arrival order.
void Fill(CList& table, std::initializer_list<Zone> zones)
{
    for (const Zone& z : zones) {
        table.AddEntry(new CATZoneTableEntry(z.name, z.start, z.end, z.valid));
    }
}

std::vector<std::string> Names(const CList& table)
{
    std::vector<std::string> out;
    for (int i = 0; i < table.GetCount(); ++i) {
        out.emplace_back(table.GetEntry(i)->GetText(0));
    }
    return out;
}

// The rows of the chooser's list box, opened on a table and cancelled.
std::vector<std::string> ChooserRows(ktw::TestDriver& driver, const CList* table)
{
    std::vector<std::string> rows;
    CZoneSelectionDialog chooser(table, 5184, 5185, nullptr);
    driver.Then([&] {
        char title[64] = "";
        GetWindowText(driver.Active(), title, sizeof title);
        EXPECT_STREQ(title, "Zones");
        char prompt[64] = "";
        GetWindowText(driver.Control(4007), prompt, sizeof prompt);
        EXPECT_STREQ(prompt, "Select one or more zones:");
        HWND list = driver.Control(4008);
        for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
            char text[64] = "";
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        driver.Click(IDCANCEL);
    });
    EXPECT_EQ(chooser.DoModal(), IDCANCEL);
    return rows;
}

using ZoneTable = ListsTest;

TEST_F(ZoneTable, ZonesAreOrderedByRangeStartRangeEndAndName)
{
    CATZoneTable table;
    Fill(table, {{"Sales", 100, 200, 1}, {"Eng", 100, 200, 1}, {"Lab", 50, 60, 1}, {"Wide", 100, 300, 1},
                 {"Lab", 400, 410, 1}});
    // Lab at 50 comes first. Eng and Sales share 100-200 and are ordered by name, Wide follows
    // because its range ends later, and the second Lab stands last at 400.
    EXPECT_EQ(Names(table), (std::vector<std::string>{"Lab", "Eng", "Sales", "Wide", "Lab"}));
    // Differing only in the valid flag: the later one goes first; an exact twin before its twin.
    CATZoneTable flags;
    Fill(flags, {{"Lab", 5, 5, 1}, {"Lab", 5, 5, 0}});
    EXPECT_EQ(static_cast<CATZoneTableEntry*>(flags.GetEntry(0))->IsValid(), 0);
    auto* twin = new CATZoneTableEntry("Lab", 5, 5, 1);
    EXPECT_EQ(flags.AddEntry(twin), 0);
    // Unlike the port filter list, the table neither refuses nor replaces a duplicate, so all
    // three entries stay.
    EXPECT_EQ(flags.GetCount(), 3);
}

TEST_F(ZoneTable, CompareFollowsItsSixSteps)
{
    CATZoneTableEntry lab("Lab", 100, 200, 1);
    // Start outranks end: 99-300 sorts before Lab's 100-200 and 101-101 after it. Names count only
    // when the ranges are equal, with letter case, so "Lab" is less than "lab". A difference in
    // the valid flag alone gives -1, not 0.
    struct {
        Zone other;
        short result;
    } cases[] = {
        {{"Lab", 100, 200, 1}, 0},  {{"Lab", 100, 200, 0}, -1}, {{"Lab", 99, 300, 1}, 1},
        {{"Lab", 101, 101, 1}, -1}, {{"Lab", 100, 199, 1}, 1},  {{"Lab", 100, 201, 1}, -1},
        {{"Eng", 100, 200, 1}, 1},  {{"Office", 100, 200, 1}, -1}, {{"lab", 100, 200, 1}, -1},
    };
    for (const auto& c : cases) {
        CATZoneTableEntry other(c.other.name, c.other.start, c.other.end, c.other.valid);
        EXPECT_EQ(lab.Compare(&other), c.result) << c.other.name << " " << c.other.start << "-" << c.other.end;
    }
    // The assertion count is taken and the trace cleared first, so that the one new assertion and
    // the first trace line can only come from the compare below.
    int asserts = ktw::AssertionCount();
    ktw::ClearTraceLog();
    CStringListEntry text("Lab");
    EXPECT_EQ(lab.Compare(&text), -1);
    EXPECT_EQ(ktw::AssertionCount(), asserts + 1);
    ASSERT_FALSE(ktw::TraceLog().empty());
    EXPECT_EQ(ktw::TraceLog().front(),
              "CATZoneTableEntry::Compare - attempt to compare with non-CATZoneTableEntry class.\n");
}

TEST_F(ZoneTable, ProbingRisingNetworksWithOnePositionReadsTheTableOnce)
{
    CATZoneTable table;
    Fill(table, {{"Sales", 100, 200, 1}, {"Eng", 100, 200, 1}, {"Lab", 50, 60, 1}});
    // The position is passed by reference and moves past each entry read. It does not go back, so
    // networks have to be asked for in rising order: after 300 has run to the end, 100 is no
    // longer found.
    int position = 0;
    CATZoneTableEntry* found = table.FindByNetwork(50, position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetZoneName(), "Lab");
    EXPECT_EQ(position, 1);
    found = table.FindByNetwork(100, position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetZoneName(), "Eng"); // the first entry starting at 100
    EXPECT_EQ(table.FindByNetwork(300, position), nullptr);
    EXPECT_EQ(position, 3);
    // At or past the end: nothing read, the position stays at the count.
    EXPECT_EQ(table.FindByNetwork(100, position), nullptr);
    EXPECT_EQ(position, 3);
    // A position beyond the table is brought back to the count, here from 7 to 3.
    position = 7;
    EXPECT_EQ(table.FindByNetwork(100, position), nullptr);
    EXPECT_EQ(position, 3);
    // A network between two starts: NULL, and the next probe starts at the greater one.
    position = 0;
    EXPECT_EQ(table.FindByNetwork(70, position), nullptr);
    EXPECT_EQ(position, 1);
    found = table.FindByNetwork(100, position);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetZoneName(), "Eng");
    CATZoneTable empty;
    position = 0;
    EXPECT_EQ(empty.FindByNetwork(1, position), nullptr);
    EXPECT_EQ(position, 0);
}

TEST_F(ZoneTable, RecordsGiveEntriesAndANameOfTwoRangesIsListedOnce)
{
    ZoneRecord records[3] {};
    std::strcpy(records[0].zoneName, "Lab");
    records[0].netStart = 50;
    records[0].netEnd = 60;
    records[0].state = 1;
    // This is the same name on a second range. State 1 made the first entry valid; state 2 makes
    // this one not valid.
    records[1] = records[0];
    records[1].netStart = records[1].netEnd = 300;
    records[1].state = 2;
    std::memset(records[2].zoneName, 'z', sizeof records[2].zoneName); // no terminator
    // Network 7 is the lowest start, so this record, added last, becomes entry 0 and the Lab at
    // 300 becomes entry 2.
    records[2].netStart = records[2].netEnd = 7;
    CATZoneTable table;
    for (const ZoneRecord& r : records) {
        table.AddEntry(new CATZoneTableEntry(&r));
    }
    ASSERT_EQ(table.GetCount(), 3);
    auto* unterminated = static_cast<CATZoneTableEntry*>(table.GetEntry(0));
    EXPECT_EQ(unterminated->GetZoneName(), CString(std::string(32, 'z').c_str()));
    auto* invalid = static_cast<CATZoneTableEntry*>(table.GetEntry(2));
    EXPECT_EQ(invalid->GetNetworkStart(), 300);
    EXPECT_EQ(invalid->IsValid(), 0);
    CATZoneTableEntry none(static_cast<const ZoneRecord*>(nullptr));
    EXPECT_EQ(none.GetZoneName(), "");
    std::unique_ptr<CListEntry> copy(invalid->Clone());
    EXPECT_EQ(invalid->Compare(copy.get()), 0);

    // The chooser lists names alphabetically, not by network: Lab comes first although the other
    // zone has the lower range, and its two entries give one row.
    EXPECT_EQ(ChooserRows(driver, &table), (std::vector<std::string>{"Lab", std::string(32, 'z')}));
    // A plain list of zone entries in arrival order serves the chooser as well.
    CList arrival(TRUE);
    Fill(arrival, {{"Sales", 100, 200, 1}, {"Sales", 300, 300, 1}, {"Eng", 100, 200, 1}});
    EXPECT_EQ(ChooserRows(driver, &arrival), (std::vector<std::string>{"Eng", "Sales"}));
    // With no table the dialog still opens, with its list box empty.
    EXPECT_TRUE(ChooserRows(driver, nullptr).empty());
}

TEST_F(ZoneTable, ZoneListEntriesCompareByText)
{
    CZoneListEntry lab("Lab");
    CStringListEntry text("Lab"), other("lab");
    // Equality goes by text across the two classes, with letter case counting.
    EXPECT_TRUE(lab.IsEqual(&text));
    EXPECT_FALSE(lab.IsEqual(&other));
    std::unique_ptr<CListEntry> copy(lab.Clone());
    EXPECT_EQ(copy->GetText(0), "Lab");
    CZoneListEntry copied(lab);
    EXPECT_TRUE(copied.IsEqual(&lab));
}

// ---- tables read from simulated routers ----

CATZoneTable* g_table = nullptr;

// One entry per record of the walk (dataTag 17), as the routing document makes them.
u32 CollectZones(u32, void* p)
{
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    // Records are taken only while Read has set a table. Returning 0 in every case lets the walk
    // go on past items that are not zones.
    if (item && item->record && item->dataTag == 17 && g_table) {
        g_table->AddEntry(new CATZoneTableEntry(static_cast<const ZoneRecord*>(item->record)));
    }
    return 0;
}

// One simulated router serves the whole suite, so the test of its default table stands before the
// one that replaces the table.
class RouterZones : public ListsTest {
protected:
    static void SetUpTestSuite()
    {
        ktw::sim::SimOptions o;
        o.routers = {R"({"name": "ZONES", "type": "K490-012", "sap_interval": 0})"};
        sim = new ktw::sim::SimProcess(o);
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    RouterZones()
    {
        // The segment port has to be in the environment before the driver starts, and the driver
        // has to run before the message library; the destructor undoes this in reverse. EXPECT is
        // used because gtest's fatal ASSERT macros cannot be used in a constructor.
        ktw::ClearTestClock(); // the exchanges run in real time against the router
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
        EXPECT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        EXPECT_EQ(MLInit(4), 0u);
    }
    ~RouterZones() override
    {
        MLShutdown();
        IpxDriverShutdown();
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
    }
    // The router's zone table, read through atom 39 into a table.
    void Read(CATZoneTable& table)
    {
        ML_ADDRESS a {};
        // The loop keeps the address of the last router reported, which is the right one as long
        // as the suite starts a single router.
        for (const auto& r : sim->StartRouters()) {
            a = ML_ADDRESS {4, {}, {}, r.socket, nullptr, 0, r.serverType};
            std::memcpy(a.network, r.network.data(), 4);
            std::memcpy(a.node, r.node.data(), 6);
        }
        // The callback has no other way to the table. The pointer is cleared after the request
        // because the table is a local of the calling test.
        g_table = &table;
        u32 result = PerformDeviceRequest(ML_REQ_GET, ATOM_ZONE_LIST, &a, "public", 0, 0,
                                          reinterpret_cast<std::uintptr_t>(&CollectZones));
        g_table = nullptr;
        // The end-of-list code is a normal finish for a walk over a table, so it is accepted
        // beside 0.
        EXPECT_TRUE(result == 0 || result == ML_END_OF_LIST) << std::hex << result;
        std::cout << "zone table:";
        for (const std::string& name : Names(table)) {
            std::cout << " " << name;
        }
        std::cout << "\n";
    }
    static inline ktw::sim::SimProcess* sim = nullptr;
};

TEST_F(RouterZones, TheDefaultTableHoldsLabOfficeRemote)
{
    CATZoneTable table;
    Read(table);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"Lab", "Office", "Remote"}));
}

// Rows of the simulator's zone table (zipZoneTable): name, index, range and status.
std::string ZoneRow(const char* name, int index, int start, int end, int state)
{
    // Networks are written as four hexadecimal digits: 100 becomes hex:0064 and 200 becomes
    // hex:00C8.
    char row[256];
    std::snprintf(row, sizeof row,
                  R"({"zipZoneName": "%s", "zipZoneIndex": %d, "zipZoneNetStart": "hex:%04X", "zipZoneNetEnd": "hex:%04X", "zipZoneState": %d})",
                  name, index, start, end, state);
    return row;
}

TEST_F(RouterZones, TheExampleTableHoldsLabEngSalesAndIsProbedOnce)
{
    // The rows are sent as Sales, Eng, Lab, so the order found afterwards comes from the table's
    // sorting and not from the router.
    const std::string example = ZoneRow("Sales", 1, 100, 200, 1) + "," + ZoneRow("Eng", 2, 100, 200, 1) + "," +
                                ZoneRow("Lab", 1, 50, 60, 1);
    sim->Set("ZONES", R"({"tables": {"zones": [)" + example + "]}}");
    CATZoneTable table;
    Read(table);
    ASSERT_EQ(Names(table), (std::vector<std::string>{"Lab", "Eng", "Sales"}));
    int position = 0;
    std::vector<std::string> found;
    for (WORD network : {50, 100, 300}) {
        CATZoneTableEntry* entry = table.FindByNetwork(network, position);
        // The cast gives both sides of the conditional the same pointer type; "-" marks a network
        // that was not found.
        found.emplace_back(entry ? LPCSTR(entry->GetZoneName()) : "-");
    }
    EXPECT_EQ(found, (std::vector<std::string>{"Lab", "Eng", "-"}));
    EXPECT_EQ(position, 3);

    // Lab on a second range, not valid: held twice, listed once.
    sim->Set("ZONES", R"({"tables": {"zones": [)" + example + "," + ZoneRow("Lab", 1, 400, 400, 2) + "]}}");
    // Read adds to the table it is given, so the second reading needs a new one.
    CATZoneTable twice;
    Read(twice);
    ASSERT_EQ(Names(twice), (std::vector<std::string>{"Lab", "Eng", "Sales", "Lab"}));
    // Start 400 puts the second Lab last, at index 3, and its state of 2 reads as not valid.
    EXPECT_EQ(static_cast<CATZoneTableEntry*>(twice.GetEntry(3))->IsValid(), 0);
    EXPECT_EQ(ChooserRows(driver, &twice), (std::vector<std::string>{"Eng", "Lab", "Sales"}));
}

} // namespace
