// Zone names, zone filters, device filters and port aliases: their texts, their records, and
// a user list of version 4 written to a file and read back through the library's transfers.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/config/lists/communities.h"
#include "devices/config/lists/devicefilters.h"
#include "devices/config/lists/portalias.h"
#include "devices/config/lists/zonefilters.h"
#include "devices/config/lists/zonetable.h"
#include "lists_fixture.h"
#include "msglib/documents.h"
#include "msglib/mlapi.h"

namespace {

using liststest::ListsTest;

// The callers pass the result straight to a filter's constructor and do not delete it. Entries
// keep the order of the arguments, which matters because filters compare and write their zones in
// list order.
CList* Zones(std::initializer_list<WORD> indices)
{
    auto* list = new CList(TRUE);
    for (WORD i : indices) {
        list->AddEntry(new CZoneNameIndexEntry(i));
    }
    return list;
}

// A zone filter record of n zones, in a block that holds them.
std::vector<u8> ZoneFilterBytes(const char* port, u8 accessible, std::vector<u16> zones)
{
    // The block is the fixed part followed by two bytes a zone. The fixed part takes
    // ZoneFilterSize(0) bytes, 85 as a later check shows, so the zones start at an odd offset and
    // are copied as bytes rather than stored through a u16 pointer.
    std::vector<u8> bytes(ZoneFilterSize(zones.size()));
    auto* r = reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data());
    // The vector starts zeroed and the copy stops one byte short of the field, so the name stays
    // terminated even when it is too long.
    std::strncpy(r->portName, port, sizeof r->portName - 1);
    r->accessible = accessible;
    r->zoneCount = static_cast<u16>(zones.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!zones.empty()) {
        std::memcpy(bytes.data() + ZoneFilterSize(0), zones.data(), 2 * zones.size());
    }
    return bytes;
}

NBP_FILTER_RECORD NbpRecord(const char* first, const char* second, u8 show, const char* type, const char* name)
{
    // Zeroing the record terminates the texts, since each copy below leaves the last byte of its
    // field alone. It also leaves number and end at 0.
    NBP_FILTER_RECORD r {};
    std::strncpy(r.firstPort, first, sizeof r.firstPort - 1);
    std::strncpy(r.secondPort, second, sizeof r.secondPort - 1);
    r.show = show;
    std::strncpy(r.nbpType, type, sizeof r.nbpType - 1);
    std::strncpy(r.nbpName, name, sizeof r.nbpName - 1);
    return r;
}

using Records = ListsTest;

TEST_F(Records, ZoneFilterDescriptionsByModeAndCount)
{
    // The listed modes print the count, with the singular for exactly 1, so none gives "0 zones".
    // Mode 4 is outside the known modes and has an empty description, but GetText still puts the
    // port in front of it.
    struct {
        WORD mode;
        std::initializer_list<WORD> zones;
        const char* text;
    } cases[] = {
        {ZONES_ALL_ACCESSIBLE, {}, "All zones accessible"},
        {ZONES_ALL_INACCESSIBLE, {}, "All zones inaccessible"},
        {ZONES_LISTED_ACCESSIBLE, {}, "0 zones accessible"},
        {ZONES_LISTED_ACCESSIBLE, {1}, "1 zone accessible"},
        {ZONES_LISTED_ACCESSIBLE, {1, 2, 3, 4, 5}, "5 zones accessible"},
        {ZONES_LISTED_INACCESSIBLE, {}, "0 zones inaccessible"},
        {ZONES_LISTED_INACCESSIBLE, {7}, "1 zone inaccessible"},
        {ZONES_LISTED_INACCESSIBLE, {1, 2, 3, 4, 5}, "5 zones inaccessible"},
        {4, {1}, ""},
    };
    for (const auto& c : cases) {
        // The cast to WORD picks the constructor that takes a port number. The serial ports start
        // at 8, so number 8 is shown as Port 1 while its name in a record is Serial1:AT.
        CPortZonesFilterEntry filter(WORD(8), c.mode, Zones(c.zones));
        EXPECT_EQ(filter.GetFilterDescription(), c.text) << c.mode << " " << c.zones.size();
        EXPECT_EQ(filter.GetText(0), CString("Port 1\t") + c.text);
    }
    // A filter made by name still has a port number, 1, which is also what an unknown port name
    // turns into. That is why its text begins with Unknown Port.
    CPortZonesFilterEntry user(CString("bob"), ZONES_ALL_ACCESSIBLE);
    EXPECT_TRUE(user.IsByName());
    EXPECT_EQ(user.GetPortNumber(), 1);
    EXPECT_EQ(user.GetText(0), "Unknown Port\tAll zones accessible");
}

TEST_F(Records, ZoneFilterRecordsGiveTheirModeZonesAndPort)
{
    // A record holds no mode; the mode is derived from accessible and the zone count. An
    // accessible of 7 counts like 1, and a count of 0 gives the mode for all zones, so a listed
    // filter without zones cannot come back as one. Port names match in any letter case
    // (serial3:at is 10); an empty or unknown name becomes 1 and "*" becomes 2.
    struct {
        const char* port;
        u8 accessible;
        std::vector<u16> zones;
        WORD mode, portNumber;
    } cases[] = {
        {"", 1, {}, ZONES_ALL_ACCESSIBLE, 1},
        {"", 0, {}, ZONES_ALL_INACCESSIBLE, 1},
        {"Serial1:AT", 1, {4, 2}, ZONES_LISTED_ACCESSIBLE, 8},
        {"serial3:at", 0, {9}, ZONES_LISTED_INACCESSIBLE, 10},
        {"Ethernet:ETALK2", 7, {1}, ZONES_LISTED_ACCESSIBLE, 5},
        {"Bogus", 1, {}, ZONES_ALL_ACCESSIBLE, 1},
        {"*", 1, {}, ZONES_ALL_ACCESSIBLE, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        auto bytes = ZoneFilterBytes(c.port, c.accessible, c.zones);
        CPortZonesFilterEntry filter(reinterpret_cast<const ZONE_FILTER_RECORD*>(bytes.data()), nullptr);
        EXPECT_EQ(filter.GetMode(), c.mode);
        EXPECT_EQ(filter.GetPortNumber(), c.portNumber);
        EXPECT_FALSE(filter.IsByName());
        ASSERT_EQ(filter.GetFilterCount(), static_cast<int>(c.zones.size()));
        for (std::size_t k = 0; k < c.zones.size(); ++k) {
            // Zones come back in record order, not sorted: {4, 2} is read as 4, then 2.
            EXPECT_EQ(static_cast<CZoneNameIndexEntry*>(filter.GetFilter(static_cast<int>(k)))->GetIndex(), c.zones[k]);
        }
        // An index below 0 or at the count gives null, so a loop may also end on null instead of
        // asking for the count.
        EXPECT_EQ(filter.GetFilter(-1), nullptr);
        EXPECT_EQ(filter.GetFilter(filter.GetFilterCount()), nullptr);
    }
    // The cast names the record constructor. A null record gives port 2, the number of "*", and
    // not 1 as an empty port name would; its zone list is empty but present, so callers can use it
    // unchecked.
    CPortZonesFilterEntry empty(static_cast<const ZONE_FILTER_RECORD*>(nullptr), nullptr);
    EXPECT_EQ(empty.GetPortNumber(), 2);
    EXPECT_EQ(empty.GetMode(), ZONES_ALL_ACCESSIBLE);
    EXPECT_EQ(empty.GetFilterCount(), 0);
    ASSERT_NE(empty.GetFilters(), nullptr);

    // A port name that fills its field without a terminator is read within the field.
    auto bytes = ZoneFilterBytes("", 1, {3});
    // The fill covers portName alone, so the zone count stays 1. The run of A's matches no port
    // and therefore becomes port 1.
    std::memset(reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data())->portName, 'A', 80);
    CPortZonesFilterEntry unterminated(reinterpret_cast<const ZONE_FILTER_RECORD*>(bytes.data()), nullptr);
    EXPECT_EQ(unterminated.GetPortNumber(), 1);
    EXPECT_EQ(unterminated.GetFilterCount(), 1);
}

TEST_F(Records, ZoneFilterRecordsAreWrittenWhole)
{
    CPortZonesFilterEntry filter(WORD(9), ZONES_LISTED_INACCESSIBLE, Zones({3, 1}));
    // With 0xEE everywhere, a byte that GetRecord leaves unwritten shows up as nonzero instead of
    // passing for a cleared one.
    std::vector<u8> bytes(filter.GetRecordSize(), 0xEE);
    filter.GetRecord(reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data()), nullptr);
    const auto* r = reinterpret_cast<const ZONE_FILTER_RECORD*>(bytes.data());
    // The unary plus hands over a copy of the value. The gtest macros take their arguments by
    // reference, which cannot be bound to a u16 member of a packed record.
    EXPECT_EQ(+r->number, 0);
    EXPECT_STREQ(r->portName, "Serial2:AT");
    // "Serial2:AT" has 10 characters, so the search starts at its terminator and requires zeros up
    // to byte 79 of the field.
    EXPECT_EQ(std::string(r->portName, 80).find_first_not_of('\0', 10), std::string::npos) << "cleared";
    EXPECT_EQ(r->accessible, 0);
    EXPECT_EQ(+r->zoneCount, 2);
    u16 zones[2];
    std::memcpy(zones, bytes.data() + ZoneFilterSize(0), sizeof zones);
    EXPECT_EQ(zones[0], 3);
    EXPECT_EQ(zones[1], 1);

    // A user's filter is keyed by name: its record carries the name of port 1, empty.
    CPortZonesFilterEntry user(CString("bob"), ZONES_ALL_ACCESSIBLE);
    std::vector<u8> userBytes(user.GetRecordSize(), 0xEE);
    user.GetRecord(reinterpret_cast<ZONE_FILTER_RECORD*>(userBytes.data()), nullptr);
    EXPECT_EQ(userBytes.size(), 85u);
    EXPECT_STREQ(reinterpret_cast<const ZONE_FILTER_RECORD*>(userBytes.data())->portName, "");
    EXPECT_EQ(reinterpret_cast<const ZONE_FILTER_RECORD*>(userBytes.data())->accessible, 1);
    user.GetRecord(nullptr, nullptr); // nothing to write into
}

TEST_F(Records, ZoneFilterCopiesCompareByModePortAndZones)
{
    CPortZonesFilterEntry filter(WORD(8), ZONES_LISTED_ACCESSIBLE, Zones({1, 2}));
    std::unique_ptr<CListEntry> copy(filter.Clone());
    EXPECT_TRUE(filter.IsEqual(copy.get()));
    // The clone has a zone list of its own, so a change to one filter's zones leaves the other as
    // it was.
    EXPECT_NE(static_cast<CPortZonesFilterEntry*>(copy.get())->GetFilters(), filter.GetFilters());
    CPortZonesFilterEntry otherMode(WORD(8), ZONES_LISTED_INACCESSIBLE, Zones({1, 2}));
    // Zone order is part of equality: {2, 1} differs from {1, 2} although both name the same
    // zones.
    CPortZonesFilterEntry otherOrder(WORD(8), ZONES_LISTED_ACCESSIBLE, Zones({2, 1}));
    CPortZonesFilterEntry otherPort(WORD(9), ZONES_LISTED_ACCESSIBLE, Zones({1, 2}));
    for (const CListEntry* other : {static_cast<CListEntry*>(&otherMode), static_cast<CListEntry*>(&otherOrder),
                                    static_cast<CListEntry*>(&otherPort)}) {
        EXPECT_FALSE(filter.IsEqual(other));
    }
    CPortZonesFilterEntry byName(CString("bob"), ZONES_LISTED_ACCESSIBLE, Zones({1, 2}));
    std::unique_ptr<CListEntry> nameCopy(byName.Clone());
    // The name is checked apart from IsEqual, which goes by mode, port and zones and would not
    // notice that a clone had lost it.
    EXPECT_TRUE(static_cast<CPortZonesFilterEntry*>(nameCopy.get())->IsByName());
    EXPECT_EQ(static_cast<CPortZonesFilterEntry*>(nameCopy.get())->GetPortName(), "bob");
}

// A zone name that counts its deletions.
int g_namesDeleted = 0;
// The override compiles because the base destructor is virtual, so a list that deletes entries
// through a base pointer still reaches the counter. There is no Clone here, so cloned entries are
// plain zone names and do not count.
struct CountedName : CZoneNameEntry {
    using CZoneNameEntry::CZoneNameEntry;
    ~CountedName() override { ++g_namesDeleted; }
};

TEST_F(Records, ZoneNamesAreKeptByIndexAndAReplacedOneIsDeleted)
{
    // The counter is global and has to be reset before use. The inner scope ends before the last
    // count is checked, so that the lists have deleted their entries by then.
    g_namesDeleted = 0;
    {
        CZoneNameList names;
        EXPECT_EQ(names.FindIndexByName("Lab"), -1);
        names.AddEntry(new CountedName("Sales", 3));
        names.AddEntry(new CountedName("Lab", 1));
        names.AddEntry(new CountedName("Eng", 2));
        EXPECT_EQ(names.GetZoneName(1), "Lab");
        EXPECT_EQ(names.GetZoneName(3), "Sales");
        // Index 0 and an index without an entry both give an empty name, whereas the search by
        // name reports a miss as -1.
        EXPECT_EQ(names.GetZoneName(0), "");
        EXPECT_EQ(names.GetZoneName(9), "");
        EXPECT_EQ(names.FindIndexByName("sales"), -1); // letter case counts
        EXPECT_EQ(names.FindIndexByName("Sales"), 3);
        EXPECT_EQ(names.GetNextFreeIndex(), 4);

        // Index 2 already belongs to Eng, so this entry takes its place: the count stays 3 and the
        // list deletes the old entry itself.
        names.AddEntry(new CountedName("Marketing", 2));
        EXPECT_EQ(g_namesDeleted, 1) << "the replaced name is deleted";
        EXPECT_EQ(names.GetCount(), 3);
        EXPECT_EQ(names.GetZoneName(2), "Marketing");

        std::unique_ptr<CZoneNameList> copy(names.Clone());
        ASSERT_EQ(copy->GetCount(), 3);
        EXPECT_TRUE(copy->IsEqual(&names));
        // The entries have to be distinct objects. Each list deletes what it holds, so a shared
        // entry would be deleted twice.
        EXPECT_NE(copy->GetEntry(0), names.GetEntry(0));
        EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CZoneNameList)));
    }
    // The replaced Eng and the three entries left in the list make 4.
    EXPECT_EQ(g_namesDeleted, 4);

    CZoneNameEntry a("Lab", 1), sameName("Lab", 2), otherCase("lab", 1), same("Lab", 1);
    EXPECT_TRUE(a.IsEqual(&same));
    EXPECT_FALSE(a.IsEqual(&sameName));
    EXPECT_FALSE(a.IsEqual(&otherCase));
    CZoneNameEntry none(static_cast<const ZONE_NAME_RECORD*>(nullptr));
    EXPECT_EQ(none.GetName(), "");
    EXPECT_EQ(none.GetIndex(), 0);
    ZONE_NAME_RECORD r;
    // The fill proves that WriteRecord sets the terminator itself: 40 letters are cut to 32 and a
    // zero follows at position 32.
    std::memset(&r, 'x', sizeof r);
    CZoneNameEntry(std::string(40, 'z').c_str(), 7).WriteRecord(&r);
    EXPECT_EQ(+r.number, 7);
    EXPECT_EQ(std::string(r.zoneName), std::string(32, 'z'));
    EXPECT_EQ(r.zoneName[32], '\0');
}

TEST_F(Records, ZoneIndicesShowTheirNamesThroughTheContext)
{
    CZoneNameList names;
    names.AddEntry(new CZoneNameEntry("Lab", 1));
    CZoneNameIndexEntry lab(1), unknown(9);
    // An index entry stores a number and no text. The context passed to GetText is the address of
    // the name list as an integer; with 0, or with an index the list lacks, the text is empty.
    EXPECT_EQ(lab.GetText(reinterpret_cast<UINT_PTR>(&names)), "Lab");
    EXPECT_EQ(unknown.GetText(reinterpret_cast<UINT_PTR>(&names)), "");
    EXPECT_EQ(lab.GetText(0), "");
    std::unique_ptr<CListEntry> copy(lab.Clone());
    EXPECT_TRUE(lab.IsEqual(copy.get()));
    EXPECT_FALSE(lab.IsEqual(&unknown));
}

TEST_F(Records, OnlyZoneNamesThatAFilterUsesSurviveThePruning)
{
    CZoneNameList names;
    for (auto [index, name] : {std::pair<WORD, const char*>{1, "Lab"}, {2, "Eng"}, {3, "Sales"}, {4, "Office"}}) {
        names.AddEntry(new CZoneNameEntry(name, index));
    }
    CPortZonesFilterEntry first(CString("bob"), ZONES_LISTED_ACCESSIBLE, Zones({3, 0, 9}));
    CPortZonesFilterEntry second(CString("carol"), ZONES_LISTED_INACCESSIBLE, Zones({1, 3}));
    // The order is fixed: clear the counts, let each filter add its uses, then remove. A filter
    // left out would lose its names. Here Lab ends with 1 use, Sales with 2, Eng and Office with
    // 0, so the last two go.
    names.ClearUseCounts();
    // The return value counts the filter's entries, named or not: indices 0 and 9 have no zone
    // name but are part of the 3.
    EXPECT_EQ(first.CountZoneUses(&names), 3);
    EXPECT_EQ(second.CountZoneUses(&names), 2);
    EXPECT_EQ(second.CountZoneUses(nullptr), 0);
    names.RemoveUnused();
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names.GetZoneName(1), "Lab");
    EXPECT_EQ(names.GetZoneName(3), "Sales");
}

TEST_F(Records, PortFilterListsKeepPortOrderAndOneEntryAPort)
{
    CPortFiltersList list;
    EXPECT_EQ(list.AddEntry(nullptr), -1);
    // AddEntry returns the position where the entry landed: 9 goes to 0, 2 goes in front of it at
    // 0, 5 between them at 1, and 15 last at 3. Zone filters and device filters share the one
    // order.
    EXPECT_EQ(list.AddEntry(new CPortZonesFilterEntry(WORD(9), 0)), 0);
    EXPECT_EQ(list.AddEntry(new CPortZonesFilterEntry(WORD(2), 0)), 0);
    EXPECT_EQ(list.AddEntry(new CPortDeviceFiltersEntry(WORD(5))), 1);
    EXPECT_EQ(list.AddEntry(new CPortZonesFilterEntry(WORD(15), 1)), 3);
    auto* duplicate = new CPortZonesFilterEntry(WORD(5), 1);
    // Port 5 is held by a device filter, and a zone filter for it is still refused: the port
    // number alone makes a duplicate. After -1 the entry remains the caller's, which is why it is
    // deleted here.
    EXPECT_EQ(list.AddEntry(duplicate), -1);
    delete duplicate;
    CZoneNameEntry wrongKind("Lab", 1);
    // This entry lives on the stack, so a list that kept it after refusing it would later delete
    // memory that was not allocated with new.
    EXPECT_EQ(list.AddEntry(&wrongKind), -1);
    std::vector<int> ports;
    for (int i = 0; i < list.GetCount(); ++i) {
        ports.push_back(static_cast<CPortFiltersEntry*>(list.GetEntry(i))->GetPortNumber());
    }
    EXPECT_EQ(ports, (std::vector<int>{2, 5, 9, 15}));
    EXPECT_EQ(list.FindByPort(9), list.GetEntry(2));
    EXPECT_EQ(list.FindByPort(8), nullptr);
    std::unique_ptr<CPortFiltersList> copy(list.Clone());
    EXPECT_TRUE(copy->IsEqual(&list));
    EXPECT_NE(copy->GetEntry(0), list.GetEntry(0));
}

TEST_F(Records, DeviceFilterTextsCutTypeAndNameAndNameTheirPort)
{
    // The type is cut after 12 characters and the name after 17, each followed by three dots. The
    // last column comes from the second argument: 10 is Port 3, while the first, 8, would be Port
    // 1.
    CDeviceFilterEntry port(8, 10, 0, 0, "LaserWriterPrinter", 0, "Accounting Department Printer");
    EXPECT_EQ(port.GetText(0), "LaserWriterP...\tAccounting Depart...\tShow\tPort 3");
    EXPECT_EQ(port.GetDisplayText(0, nullptr), "");
    // The two flags of 1 after hide select all types and all names, and the text shows that
    // instead of "AFPServer" and "kept". A user filter is given no ports: the other port is 2, its
    // own is 1, and the last column stays empty.
    CDeviceFilterEntry user(1, 1, "AFPServer", 1, "kept");
    EXPECT_EQ(user.GetText(0), "All Types\tAll Names\tHide\t");
    EXPECT_EQ(user.GetOtherPort(), 2);
    EXPECT_EQ(user.GetOwnPort(), 1);
    EXPECT_TRUE(user.IsHideAll());
    EXPECT_FALSE(user.IsShowAll());

    // Equality: kind, ports, hide and the texts, letter case counting.
    CDeviceFilterEntry a(0, 0, "LaserWriter", 0, "Lab"), b(0, 0, "laserwriter", 0, "Lab");
    EXPECT_FALSE(a.IsEqual(&b));
    EXPECT_NE(a.GetText(0), b.GetText(0));
    std::unique_ptr<CListEntry> copy(a.Clone());
    EXPECT_TRUE(a.IsEqual(copy.get()));
    CDeviceFilterEntry portKind(1, 2, 0, 0, "LaserWriter", 0, "Lab");
    EXPECT_FALSE(a.IsEqual(&portKind));
}

TEST_F(Records, DeviceFilterRecordsAndTheDescriptionsOfTheirEntries)
{
    // In a record "=" stands for all types or all names, and show is the opposite of hide. The
    // first port field gives the other port, "*" being 2, and the second gives the own port, empty
    // being 1.
    NBP_FILTER_RECORD showAll = NbpRecord("*", "", 1, "=", "=");
    auto* filter = new CDeviceFilterEntry(CDeviceFilterEntry::kUserFilter, nullptr, &showAll);
    EXPECT_TRUE(filter->IsShowAll());
    EXPECT_EQ(filter->GetOtherPort(), 2);
    EXPECT_EQ(filter->GetOwnPort(), 1);

    CPortDeviceFiltersEntry user(CString("bob"));
    user.GetFilters()->AddEntry(filter);
    EXPECT_EQ(user.GetFilterDescription(), "1 filter");
    CPortDeviceFiltersEntry port(WORD(8));
    // The user's list already holds this object, so the port's list is given a clone instead of a
    // second pointer to the same entry.
    port.GetFilters()->AddEntry(filter->Clone());
    // The same filter is described by count for a user but in words for a port. The wording needs
    // it to be the port's single filter: once another is added below, the text is "2 filters".
    EXPECT_EQ(port.GetFilterDescription(), "All devices accessible");
    CPortDeviceFiltersEntry hidden(WORD(8));
    hidden.GetFilters()->AddEntry(new CDeviceFilterEntry(8, 2, 1, 1, "", 1, ""));
    EXPECT_EQ(hidden.GetFilterDescription(), "All devices inaccessible");
    CPortDeviceFiltersEntry one(WORD(8));
    one.GetFilters()->AddEntry(new CDeviceFilterEntry(8, 2, 1, 0, "LaserWriter", 1, ""));
    EXPECT_EQ(one.GetFilterDescription(), "1 filter");
    CPortDeviceFiltersEntry none(WORD(8));
    EXPECT_EQ(none.GetFilterDescription(), "0 filters");
    port.GetFilters()->AddEntry(new CDeviceFilterEntry(8, 2, 1, 0, "LaserWriter", 1, ""));
    EXPECT_EQ(port.GetFilterDescription(), "2 filters");
    EXPECT_EQ(port.GetText(0), "Port 1\t2 filters");

    // Ports the library does not know become port 1; texts are read within their fields.
    NBP_FILTER_RECORD odd = NbpRecord("Serial9:AT", "Bogus", 0, "LaserWriter", "Lab");
    // Filling the whole field removes its terminator. The entry keeps 32 characters, and the port
    // names beside it fall back to port 1.
    std::memset(odd.nbpName, 'n', sizeof odd.nbpName);
    CDeviceFilterEntry read(CDeviceFilterEntry::kPortFilter, nullptr, &odd);
    EXPECT_EQ(read.GetOtherPort(), 1);
    EXPECT_EQ(read.GetOwnPort(), 1);
    EXPECT_EQ(read.GetHide(), 1);
    EXPECT_EQ(read.GetNameText(), CString(std::string(32, 'n').c_str()));
    CDeviceFilterEntry empty(CDeviceFilterEntry::kPortFilter, nullptr, nullptr);
    EXPECT_EQ(empty.GetKind(), CDeviceFilterEntry::kPortFilter);
    EXPECT_EQ(empty.GetTypeText(), "");

    // "=" typed as a name or a type is all names or all types once it has been a record.
    CDeviceFilterEntry typed(0, 0, "=", 0, "=");
    NBP_FILTER_RECORD r;
    // Starting from 'x' bytes shows that GetRecord sets number and end to 0 itself instead of
    // relying on a cleared record.
    std::memset(&r, 'x', sizeof r);
    typed.GetRecord(&r, nullptr);
    EXPECT_EQ(+r.number, 0);
    EXPECT_STREQ(r.firstPort, "*");
    EXPECT_STREQ(r.secondPort, "");
    EXPECT_EQ(r.show, 1);
    EXPECT_STREQ(r.nbpType, "=");
    EXPECT_STREQ(r.nbpName, "=");
    EXPECT_EQ(r.end, 0);
    CDeviceFilterEntry back(CDeviceFilterEntry::kUserFilter, nullptr, &r);
    EXPECT_TRUE(back.IsShowAll());
    // One entry was built with both "all" flags at 0 and the other has them set from the record,
    // yet they are equal, because IsEqual compares the texts and these are "=" on both sides.
    EXPECT_TRUE(back.IsEqual(&typed));
}

TEST_F(Records, PortAliasesMapBothWaysAndAreCaseSensitive)
{
    CPortAliasList aliases;
    aliases.AddEntry(new CPortAliasEntry("Modem1", "Serial1:AT"));
    aliases.AddEntry(new CPortAliasEntry("Lan", "Ethernet:ETALK2"));
    EXPECT_EQ(aliases.GetRecordPortName(8), "Modem1");
    // Port 9 has no alias, so its ordinary name is used.
    EXPECT_EQ(aliases.GetRecordPortName(9), "Serial2:AT");
    // Aliases match in exact letter case, port names in any case. "serial1:at" therefore still
    // gives 8, whereas "modem1" is neither an alias nor a port name and ends as 1.
    struct {
        const char* text;
        WORD port;
    } reads[] = {{"Modem1", 8}, {"Serial1:AT", 8}, {"serial1:at", 8}, {"modem1", 1}, {"", 1}, {"Lan", 5}};
    for (const auto& c : reads) {
        EXPECT_EQ(aliases.GetPortNumber(c.text), c.port) << c.text;
    }
    EXPECT_EQ(aliases.GetAliasOfPortName("Serial1:AT"), "Modem1");
    EXPECT_EQ(aliases.GetPortNameOfAlias("Lan"), "Ethernet:ETALK2");
    // The second argument picks the side that is searched: TRUE compares with the alias, FALSE
    // with the port name.
    EXPECT_EQ(aliases.Find("modem1", TRUE), nullptr);
    EXPECT_EQ(aliases.Find("Serial1:AT", FALSE), aliases.GetEntry(0));

    // The record conversions use the list when one is given.
    CPortZonesFilterEntry filter(WORD(8), ZONES_ALL_ACCESSIBLE);
    std::vector<u8> bytes(filter.GetRecordSize());
    filter.GetRecord(reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data()), &aliases);
    EXPECT_STREQ(reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data())->portName, "Modem1");
    CPortZonesFilterEntry back(reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data()), &aliases);
    EXPECT_EQ(back.GetPortNumber(), 8);
    // The record now carries "Modem1", which means nothing without the alias list. A record has to
    // be read with the aliases it was written with, or its port is lost and becomes 1.
    CPortZonesFilterEntry withoutList(reinterpret_cast<ZONE_FILTER_RECORD*>(bytes.data()), nullptr);
    EXPECT_EQ(withoutList.GetPortNumber(), 1);

    ALIAS_RECORD record;
    // No terminator is left in either field, so the lengths below show where reading stops: 29
    // characters for the alias and 79 for the port name.
    std::memset(&record, 'a', sizeof record);
    CPortAliasEntry unterminated(&record);
    EXPECT_EQ(unterminated.GetAlias().GetLength(), 29);
    EXPECT_EQ(unterminated.GetPortName().GetLength(), 79);
    EXPECT_EQ(unterminated.GetText(0), "");
    CPortAliasEntry none(static_cast<const ALIAS_RECORD*>(nullptr));
    EXPECT_EQ(none.GetAlias(), "");
    std::unique_ptr<CListEntry> copy(aliases.GetEntry(0)->Clone());
    EXPECT_EQ(static_cast<CPortAliasEntry*>(copy.get())->GetPortName(), "Serial1:AT");
}

// ---- a user list of version 4 through the library's file transfer and back ----

struct Transfer {
    // These buffers must stay in place while a write runs, because the callback hands out pointers
    // into them.
    std::vector<std::vector<u8>> zoneNames, zoneFilters, nbpFilters; // to write
    // One cursor for each kind of record to write, indexed by the slot chosen in the callback.
    // They are not rewound, so a second write needs a new Transfer.
    std::size_t next[3] = {};
    std::vector<std::pair<u16, std::vector<u8>>> read;               // what a read handed on
};
// The callback is a plain function that gets no pointer to this state, so it finds it here. It has
// to be set before a request starts.
Transfer* g_transfer = nullptr;

u32 TransferCallback(u32, void* p)
{
    // The same callback serves both directions. A record that is present was read from the file
    // and is stored; a null record is a request for the next one to write.
    auto* item = static_cast<VARIABLE_CONFIG_ITEM*>(p);
    Transfer& t = *g_transfer;
    if (item->record) {
        const auto* b = static_cast<const u8*>(item->record);
        std::size_t size = 0;
        switch (item->dataTag) {
        case TAG_USER_ZONE_NAME: size = sizeof(ZONE_NAME_RECORD); break;
        // A zone filter varies in length, so its size comes from the zone count inside the record:
        // two zones add four bytes to the fixed part.
        case TAG_USER_ZONE_FILTER: size = ZoneFilterSize(reinterpret_cast<const ZONE_FILTER_RECORD*>(b)->zoneCount); break;
        case TAG_USER_NBP_FILTER: size = sizeof(NBP_FILTER_RECORD); break;
        default: return 0;
        }
        // The bytes are copied so that they can be examined after the callback has returned.
        t.read.emplace_back(item->dataTag, std::vector<u8>(b, b + size));
        return 0;
    }
    std::vector<std::vector<u8>>* out = nullptr;
    int slot = 0;
    switch (item->dataTag) {
    case TAG_USER_ZONE_NAME: out = &t.zoneNames; slot = 0; break;
    case TAG_USER_ZONE_FILTER: out = &t.zoneFilters; slot = 1; break;
    case TAG_USER_NBP_FILTER: out = &t.nbpFilters; slot = 2; break;
    default: return ML_END_OF_LIST;
    }
    // Each kind ends on its own: with two zone names, the third request for that tag gets the end
    // mark while the other kinds go on.
    if (t.next[slot] >= out->size()) {
        return ML_END_OF_LIST;
    }
    item->record = (*out)[t.next[slot]++].data();
    return 0;
}

u32 FileRequest(u8 type, USER_LIST_RECORD* record, const std::string& path)
{
    ML_REQUEST r {};
    r.requestType = type;
    r.atom = ATOM_USER_FILE_V4;
    // A write takes the list record from secondBuffer, a read delivers it into resultBuffer.
    if (type == ML_REQ_SET) {
        r.secondBuffer = record;
    } else {
        r.resultBuffer = record;
    }
    r.recordCallback = TransferCallback;
    r.fileName = path.c_str();
    r.timeOut = 5;
    r.retries = 1;
    return MLRequest(&r);
}

TEST_F(Records, FiltersWrittenToAVersion4UserListFileReadBackEqual)
{
    MLShutdown();
    MLInit(0); // no network protocol: the library runs file transfers only
    ASSERT_TRUE(MLIsInitialised());
    // The document's lists: zone names, one of them unused, and the users' filters.
    CZoneNameList names;
    // Removing index 2 later leaves a gap, so 1 and 3 must come back unrenumbered for the filters
    // to stay right. The comma in "Sales, West" checks that such a name survives the text file.
    for (auto [index, name] : {std::pair<WORD, const char*>{1, "Lab"}, {2, "Unused"}, {3, "Sales, West"}}) {
        names.AddEntry(new CZoneNameEntry(name, index));
    }
    std::vector<std::unique_ptr<CPortZonesFilterEntry>> zoneFilters;
    zoneFilters.emplace_back(new CPortZonesFilterEntry(CString("bob"), ZONES_LISTED_ACCESSIBLE, Zones({3, 1})));
    zoneFilters.emplace_back(new CPortZonesFilterEntry(CString("carol"), ZONES_ALL_INACCESSIBLE));
    zoneFilters.emplace_back(new CPortZonesFilterEntry(CString("dave"), ZONES_LISTED_INACCESSIBLE, Zones({1})));
    std::vector<std::unique_ptr<CDeviceFilterEntry>> deviceFilters;
    // (A filter for all types or names carries "=" as its text, as one read from a record does.)
    deviceFilters.emplace_back(new CDeviceFilterEntry(0, 1, "=", 1, "="));
    deviceFilters.emplace_back(new CDeviceFilterEntry(1, 0, "LaserWriter", 0, "Accounting, 2nd floor"));
    deviceFilters.emplace_back(new CDeviceFilterEntry(0, 0, "AFPServer", 1, "="));

    // Before a send: only the zone names some filter uses.
    names.ClearUseCounts();
    for (const auto& f : zoneFilters) {
        f->CountZoneUses(&names);
    }
    names.RemoveUnused();

    Transfer t;
    g_transfer = &t;
    for (int i = 0; i < names.GetCount(); ++i) {
        t.zoneNames.emplace_back(sizeof(ZONE_NAME_RECORD));
        static_cast<CZoneNameEntry*>(names.GetEntry(i))->WriteRecord(reinterpret_cast<ZONE_NAME_RECORD*>(t.zoneNames.back().data()));
    }
    for (std::size_t i = 0; i < zoneFilters.size(); ++i) {
        t.zoneFilters.emplace_back(zoneFilters[i]->GetRecordSize());
        auto* r = reinterpret_cast<ZONE_FILTER_RECORD*>(t.zoneFilters.back().data());
        zoneFilters[i]->GetRecord(r, nullptr);
        // The number is set after GetRecord because that call writes 0 into it.
        r->number = static_cast<u16>(i + 1); // the document numbers its filters after the call
    }
    for (std::size_t i = 0; i < deviceFilters.size(); ++i) {
        t.nbpFilters.emplace_back(sizeof(NBP_FILTER_RECORD));
        auto* r = reinterpret_cast<NBP_FILTER_RECORD*>(t.nbpFilters.back().data());
        deviceFilters[i]->GetRecord(r, nullptr);
        r->number = static_cast<u16>(i + 1);
    }
    const std::string path = (liststest::TestFolder() / "users.txt").string();
    USER_LIST_RECORD list;
    ASSERT_EQ(FileRequest(ML_REQ_SET, &list, path), 0u);

    USER_LIST_RECORD again;
    ASSERT_EQ(FileRequest(ML_REQ_GET, &again, path), 0u);
    g_transfer = nullptr;
    MLShutdown();

    CZoneNameList namesBack;
    std::vector<std::unique_ptr<CPortZonesFilterEntry>> zonesBack;
    std::vector<std::unique_ptr<CDeviceFilterEntry>> devicesBack;
    // The callback stores three tags and no others, so the last branch can take what remains as a
    // device filter. Records of a kind arrive in file order, which the comparisons by position
    // below depend on.
    for (const auto& [tag, bytes] : t.read) {
        if (tag == TAG_USER_ZONE_NAME) {
            namesBack.AddEntry(new CZoneNameEntry(reinterpret_cast<const ZONE_NAME_RECORD*>(bytes.data())));
        } else if (tag == TAG_USER_ZONE_FILTER) {
            zonesBack.emplace_back(new CPortZonesFilterEntry(reinterpret_cast<const ZONE_FILTER_RECORD*>(bytes.data()), nullptr));
        } else {
            devicesBack.emplace_back(new CDeviceFilterEntry(CDeviceFilterEntry::kUserFilter, nullptr,
                                                            reinterpret_cast<const NBP_FILTER_RECORD*>(bytes.data())));
        }
    }
    EXPECT_TRUE(namesBack.IsEqual(&names));
    EXPECT_EQ(namesBack.GetCount(), 2) << "the unused zone name was not written";
    EXPECT_EQ(namesBack.FindIndexByName("Unused"), -1);
    ASSERT_EQ(zonesBack.size(), zoneFilters.size());
    // The record carries no user name, so what comes back is a filter of port 1 and not one named
    // bob. The two are still equal, since the original has port number 1 as well and the name is
    // not compared.
    for (std::size_t i = 0; i < zoneFilters.size(); ++i) {
        EXPECT_TRUE(zonesBack[i]->IsEqual(zoneFilters[i].get())) << i;
    }
    ASSERT_EQ(devicesBack.size(), deviceFilters.size());
    for (std::size_t i = 0; i < deviceFilters.size(); ++i) {
        EXPECT_TRUE(devicesBack[i]->IsEqual(deviceFilters[i].get())) << i;
    }
    EXPECT_EQ(devicesBack[0]->GetText(0), "All Types\tAll Names\tShow\t");
}

} // namespace

namespace {

TEST(RunTimeClasses, TheListClassesAreFoundByName)
{
    // The look-up goes by string, so a class that is renamed or loses its run-time class record
    // fails here with its name in the message.
    for (const char* name : {"CZoneNameEntry", "CZoneNameList", "CZoneNameIndexEntry", "CPortFiltersEntry",
                             "CPortFiltersList", "CPortZonesFilterEntry", "CDeviceFilterEntry", "CPortDeviceFiltersEntry",
                             "CDeviceFilterEditList", "CSNMPCommunityListEntry", "CATZoneTableEntry", "CATZoneTable"}) {
        const CRuntimeClass* found = CRuntimeClass::FromName(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(found->m_lpszClassName, name);
    }
    EXPECT_TRUE(RUNTIME_CLASS(CPortZonesFilterEntry)->IsDerivedFrom(RUNTIME_CLASS(CPortFiltersEntry)));
    EXPECT_TRUE(RUNTIME_CLASS(CATZoneTable)->IsDerivedFrom(RUNTIME_CLASS(CSortedList)));
    EXPECT_TRUE(RUNTIME_CLASS(CZoneNameEntry)->IsDerivedFrom(RUNTIME_CLASS(CIndexedListEntry)));
}

} // namespace
