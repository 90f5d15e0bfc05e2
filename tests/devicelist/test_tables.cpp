// The SAP device table, the network table and the device-type table fed with packets and
// settings directly (no network): derivations, replacement rules, filters, rows and ageing.
#include "fixture.h"
#include "platform/ui/core/controls.h"
#include "platform/ui/core/gdi.h"
#include "platform/win/ticks.h"

using namespace dltest;

namespace {

// Type and socket are varied separately, because the type decides family, medium and makerFamily
// while the socket also bears on typeBits and classCode.
TEST(DeviceElement, DerivedFieldsBySocketAndType)
{
    // Type 0x056B gets bit 0x40 and class 6 only strictly between sockets 0x4000 and 0x7FFF:
    // 0x4001 and 0x7FFE qualify, while both end values give no bits and class 4. For 0x056A,
    // 0x829D is the exception and the next socket, 0x829E, counts as ordinary again. An unknown
    // type such as 0x1234 has zero in the type fields but still gets class 6 from socket 0x4001.
    struct {
        std::uint16_t type, socket;
        std::uint16_t family, medium, maker;
        std::uint32_t bits;
        std::uint16_t cls;
    } cases[] = {
        {0x056A, 0x4123, 2, 1, 8, 0x80, 6},   {0x056A, 0x829D, 2, 1, 8, 0, 4},
        {0x056A, 0x829E, 2, 1, 8, 0x80, 6},   {0x056B, 0x4001, 4, 2, 8, 0x40, 6},
        {0x056B, 0x7FFE, 4, 2, 8, 0x40, 6},   {0x056B, 0x4000, 4, 2, 8, 0, 4},
        {0x056B, 0x7FFF, 4, 2, 8, 0, 4},      {0x0751, 0x4001, 16, 2, 16, 0x400, 6},
        {0x0752, 0x4001, 8, 1, 16, 0x800, 6}, {0x01CB, 0x4000, 1, 1, 0, 1, 5},
        {0x01CD, 0x4001, 4, 2, 0, 0, 6},      {0x1234, 0x4001, 0, 0, 0, 0, 6},
    };
    for (const auto& c : cases) {
        DeviceElement e(Entry("R", c.type, 1, c.socket, 1));
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.socket);
        EXPECT_EQ(e.family, c.family);
        EXPECT_EQ(e.medium, c.medium);
        EXPECT_EQ(e.makerFamily, c.maker);
        EXPECT_EQ(e.typeBits, c.bits);
        EXPECT_EQ(e.classCode, c.cls);
    }
    // Hops are judged before the socket. 0x829D at 1 hop and 0x829E at 15 are downloads, but
    // 0x829D at 16 is down, and so is anything beyond 16.
    struct {
        std::uint16_t socket, hops, status;
    } status[] = {{0x4001, 1, DEVICE_UP}, {0x829D, 1, DEVICE_DOWNLOAD}, {0x829E, 15, DEVICE_DOWNLOAD},
                  {0x829D, 16, DEVICE_DOWN}, {0x4001, 17, DEVICE_DOWN}};
    for (const auto& s : status)
        EXPECT_EQ(DeviceElementStatus(DeviceElement(Entry("R", 0x056A, 1, s.socket, s.hops))), s.status);
}

class Tables : public WindowTest {
protected:
    // The members are built in the order they are declared: the windows first, then the lists that
    // work on them, and devices last because it takes the addresses of types and nets. Destruction
    // runs the other way, so devices goes before the two filters it was given.
    Tables()
        : typeBox(ListBox(1)), netBox(ListBox(2, 0)), devBox(ListBox(3)), types(typeBox, Fixture("devices.ini").c_str()),
          nets(netBox, 0, 0, FALSE, 0, 5), devices(devBox, 0, &types, &nets, FALSE, 1, 0, 0, 5, 5)
    {
    }
    // One SAP response of these entries, its length field claiming claim (0: the true length).
    void Sap(std::vector<SapEntry> entries, std::uint16_t claim = 0, std::uint16_t op = 2)
    {
        // At most 8 entries are copied; with the 2-byte operation they take 2 + 8 * 64 = 514 of
        // the 546 bytes, and the rest stays zero.
        std::vector<std::uint8_t> data(546, 0);
        PutNetWord(data.data(), op);
        for (std::size_t i = 0; i < entries.size() && i < 8; ++i)
            std::memcpy(data.data() + 2 + 64 * i, &entries[i], 64);
        // The length counts the 30-byte IPX header and the 2-byte operation, hence 32 before the
        // entries. Three entries give 32 + 3 * 64 = 224. As 0 stands for the true length, a packet
        // claiming length 0 cannot be made with this helper.
        auto h = Header(claim ? claim : static_cast<std::uint16_t>(32 + 64 * entries.size()));
        devices.Receive(h.data(), data.data(), data.size());
    }
    // Each route is network, hops and ticks, packed into 8 bytes as 4 + 2 + 2 after the operation
    // word. Callers must pass no more than 68 routes, which fill the 546 bytes exactly (2 + 68 *
    // 8).
    void Rip(std::vector<std::array<std::uint32_t, 3>> routes, std::uint16_t claim = 0)
    {
        std::vector<std::uint8_t> data(546, 0);
        PutNetWord(data.data(), 2);
        for (std::size_t i = 0; i < routes.size(); ++i) {
            PutNetLong(data.data() + 2 + 8 * i, routes[i][0]);
            PutNetWord(data.data() + 6 + 8 * i, static_cast<std::uint16_t>(routes[i][1]));
            PutNetWord(data.data() + 8 + 8 * i, static_cast<std::uint16_t>(routes[i][2]));
        }
        auto h = Header(claim ? claim : static_cast<std::uint16_t>(32 + 8 * routes.size()), 1);
        nets.Receive(h.data(), data.data(), data.size());
    }
    HWND typeBox, netBox, devBox;
    CDeviceTypeList types;
    CNetworkList nets;
    CDeviceElementList devices;
};

TEST_F(Tables, SapLengthsGiveOnlyTheEntriesReceived)
{
    // Only whole entries count: 96 is 32 + 64 and gives one, while 95 is a byte short and gives
    // none. A claim of 20, less than the fixed 32, must also give none rather than wrap to a huge
    // count. The claim of 40 entries (2592 bytes) yields only the 8 the buffer really holds.
    struct {
        std::uint16_t claim;
        int entries;
        int expected;
    } cases[] = {{32, 1, 0}, {96, 1, 1}, {95, 1, 0}, {20, 1, 0}, {32 + 64 * 40, 8, 8}, {0, 3, 3}};
    for (const auto& c : cases) {
        // Each case gets its own list, since elements left from an earlier case would add to the
        // count.
        CDeviceElementList fresh(ListBox(9), 0, &types, &nets, FALSE, 1, 0, 0, 5, 5);
        std::vector<SapEntry> es;
        for (int i = 0; i < c.entries; ++i)
            es.push_back(Entry(("R" + std::to_string(i)).c_str(), 0x056A, 1, 0x4001, 1));
        std::vector<std::uint8_t> data(546, 0);
        PutNetWord(data.data(), 2);
        for (std::size_t i = 0; i < es.size(); ++i)
            std::memcpy(data.data() + 2 + 64 * i, &es[i], 64);
        auto h = Header(c.claim ? c.claim : static_cast<std::uint16_t>(32 + 64 * es.size()));
        fresh.Receive(h.data(), data.data(), data.size());
        EXPECT_EQ(fresh.Count(), c.expected) << c.claim;
    }
    // The same entry is sent under both operations, so only the operation number can explain why
    // the first leaves the table empty and the second fills it.
    Sap({Entry("X", 0x056A, 1, 0x4001, 1)}, 0, 3); // another operation
    EXPECT_EQ(devices.Count(), 0);
    Sap({Entry("X", 0x056A, 1, 0x4001, 1)}, 0, 4); // nearest service response
    EXPECT_EQ(devices.Count(), 1);
}

TEST_F(Tables, ReplacementRulesAndRows)
{
    // Entry's last argument ends up in the last byte of the node address, which is how the packets
    // below pose as different senders. The element is updated in place, so e stays valid and shows
    // each change without another look-up.
    Sap({Entry("R1", 0x056A, 1, 0x4001, 1)});
    DeviceElement* e = nullptr;
    ASSERT_TRUE(devices.FindElement("R1", 0x056A, &e));
    Sap({Entry("R1", 0x056A, 1, 0x4001, 3, 7)}); // a worse route only refreshes
    EXPECT_EQ(e->Hops(), 1);
    Sap({Entry("R2", 0x056A, 1, 0x4001, 3)});
    Sap({Entry("R2", 0x056A, 1, 0x4001, 1, 7)}); // a better one replaces
    DeviceElement* r2 = nullptr;
    ASSERT_TRUE(devices.FindElement("R2", 0x056A, &r2));
    EXPECT_EQ(r2->Hops(), 1);
    EXPECT_EQ(r2->entry.node[5], 7);
    // A down report counts only if it comes from the address on record. Socket 0x4002 differs from
    // the stored 0x4001, so this one must not take a working router off line.
    Sap({Entry("R1", 0x056A, 1, 0x4002, 16)}); // down from another socket: kept up
    EXPECT_EQ(DeviceElementStatus(*e), DEVICE_UP);
    Sap({Entry("R1", 0x056A, 1, 0x4001, 16)}); // down from the same address: replaced
    EXPECT_EQ(DeviceElementStatus(*e), DEVICE_DOWN);
    std::vector<std::string> rows = Rows(devBox);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "R1\tK490-002\tDown\t00000001\t000000000001\t4001");
    EXPECT_EQ(devices.Count(), 2);
}

TEST_F(Tables, ControlCharactersOfANameShowAsMarksAndTheNameStaysAsItCame)
{
    // A tab separates the columns of a row, so one inside a name would shift every later column.
    // When adding cases, note that a hex escape swallows all hex digits after it; the ones here
    // are followed by a character that is not a hex digit, by another escape or by the end of the
    // string.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"HEADOFFICE", "HEADOFFICE"},
        {"TAB\tNAME\tDown", "TAB?NAME?Down"}, // would fake an Up router's status column
        {"CR\rLF\nX", "CR?LF?X"},
        {"ESC\x1B[2J", "ESC?[2J"},
        {"DEL\x7F", "DEL?"},
        {"M\xDCNCHEN-\x80\xA9", "M\xDCNCHEN-\x80\xA9"}, // letters and signs of the code page stay
        {"HOLE\x81\x9D", "HOLE??"},                     // bytes the code page leaves unassigned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Sap({Entry(c.name, 0x056A, 1, 0x4001, 1)});
        DeviceElement* e = nullptr;
        ASSERT_TRUE(devices.FindElement(c.name, 0x056A, &e));
        EXPECT_STREQ(e->Name(), c.name); // what requests and look-ups use
        // The elements of earlier cases stay in the list, so the row is looked up instead of
        // assumed. The check below also keeps a negative result from turning into a huge index in
        // the cast.
        int row = devices.FindRow(e);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Rows(devBox)[static_cast<std::size_t>(row)],
                  std::string(c.shown) + "\tK490-002\tUp\t00000001\t000000000001\t4001");
        // The rows of Select Devices: name and type.
        EXPECT_EQ(devices.FormatRow(*e, 0x03), std::string(c.shown) + "\tK490-002");
    }
}

TEST_F(Tables, TheHeaderHasTheRowsExtentAndTabStops)
{
    HWND rows = ListBox(4), header = ListBox(5);
    // The header window is handed to the constructor, which must set both boxes up by itself: no
    // packet has arrived and no row exists when they are compared.
    CDeviceElementList list(rows, 0, &types, &nets, FALSE, 1, 0, 0, 5, 5, header);
    // The low word of the dialog base units is the average character width in pixels, so the
    // extent is 75 such characters wide.
    const LRESULT extent = 75 * LOWORD(GetDialogBaseUnits());
    EXPECT_EQ(SendMessage(rows, LB_GETHORIZONTALEXTENT, 0, 0), extent);
    EXPECT_EQ(SendMessage(header, LB_GETHORIZONTALEXTENT, 0, 0), extent);
    EXPECT_EQ(ktw::ListTabStops(rows), (std::vector<int>{116, 180, 208, 248, 304}));
    EXPECT_EQ(ktw::ListTabStops(header), ktw::ListTabStops(rows));
}

// Names are compared without regard to case, but only within the bucket chosen by a hash that does
// regard it. The assertions on HashName pin down that premise, so a changed hash fails there and
// not in a puzzling count.
TEST_F(Tables, NamesEqualIgnoringCaseAreOneElementOnlyInOneBucket)
{
    // "ab" and "AB" hash apart: two elements.
    ASSERT_NE(CDeviceElementTable::HashName("ab"), CDeviceElementTable::HashName("AB"));
    Sap({Entry("ab", 0x056A, 1, 0x4001, 1), Entry("AB", 0x056A, 1, 0x4001, 1)});
    EXPECT_EQ(devices.Count(), 2);
    // The case of a third-last letter moves the hash by 0x80, outside the bucket bits: one element.
    ASSERT_EQ(CDeviceElementTable::HashName("aXY"), CDeviceElementTable::HashName("AXY"));
    // Upper and lower case differ by 0x20, which becomes 0x80 two bits further left. Both
    // spellings meet in one bucket and the second updates the first, so the total rises from 2 to
    // 3 and not to 4.
    Sap({Entry("aXY", 0x056A, 1, 0x4001, 1), Entry("AXY", 0x056A, 1, 0x4001, 1)});
    EXPECT_EQ(devices.Count(), 3);
    EXPECT_EQ(Rows(devBox).size(), 3u);
}

TEST_F(Tables, AgeingRemovesRowsUnheardForMoreThanFiveUnits)
{
    // One ageing unit is 0x10000 ticks. The test clock is set before the packets arrive because an
    // element's age is counted from when it was last heard.
    ktw::SetTestClock(0x10000);
    Sap({Entry("OLD", 0x056A, 1, 0x4001, 1)});
    types.AddType(0x1111, "Other", 0, false);
    types.SetState(TYPES_SELECTED); // the next element is filtered: no row, never aged
    Sap({Entry("HIDDEN", 0x056A, 1, 0x4001, 1)});
    // Changing the filter back does not give HIDDEN a row, as the next check shows: the filter was
    // applied when the entry arrived. Ageing walks the rows, so an element without one is passed
    // over.
    types.SetState(TYPES_MAKER);
    EXPECT_EQ(Rows(devBox).size(), 1u);
    // An age of exactly 5 units is still kept; the limit is passed only at 6, where OLD loses both
    // its row and its element.
    ktw::SetTestClock(0x10000 + 5 * 0x10000);
    devices.AgeRows();
    EXPECT_EQ(devices.Count(), 2);
    ktw::SetTestClock(0x10000 + 6 * 0x10000);
    devices.AgeRows();
    EXPECT_EQ(devices.Count(), 1);
    EXPECT_TRUE(Rows(devBox).empty());
    EXPECT_TRUE(devices.FindElement("HIDDEN", 0x056A, nullptr));
}

TEST_F(Tables, ReloadHandsDevicesToReadvertisedElements)
{
    // A reload moves the current elements to an old table, where they wait with their devices. An
    // entry heard again takes the device over from its old element, which then leaves that table.
    Sap({Entry("KEEP", 0x056A, 1, 0x4001, 1), Entry("GONE", 0x056A, 1, 0x4001, 1)});
    DeviceElement *keep = nullptr, *gone = nullptr;
    devices.FindElement("KEEP", 0x056A, &keep);
    devices.FindElement("GONE", 0x056A, &gone);
    auto* kept = new CKorvaDevice;
    keep->device = kept;
    gone->device = new CKorvaDevice;
    gone->device->openDocuments_ = 1; // an open window keeps it over a reload
    // The device pointer is saved because the second reload drops the element that gone points to.
    // The test plays the window holding the device and deletes it at the end.
    CKorvaDevice* busy = gone->device;
    devices.Reload(1);
    EXPECT_EQ(devices.Count(), 0);
    EXPECT_EQ(devices.OldCount(), 2);
    Sap({Entry("KEEP", 0x056A, 1, 0x4001, 1)});
    DeviceElement* again = nullptr;
    ASSERT_TRUE(devices.FindElement("KEEP", 0x056A, &again));
    EXPECT_EQ(again->device, kept);
    EXPECT_EQ(devices.OldCount(), 1);
    // GONE was not heard again: the next reload drops its element; its busy device is left to
    // the window that holds it.
    devices.Reload(1);
    // KEEP is in the old table again only because this second reload moved it there; it has not
    // been advertised since.
    EXPECT_FALSE(devices.FindOldElement("GONE", 0x056A, nullptr));
    EXPECT_TRUE(devices.FindOldElement("KEEP", 0x056A, nullptr));
    delete busy;
}

TEST_F(Tables, TypeFilterStates)
{
    DeviceElement maker(Entry("M", 0x056A, 1, 0x4001, 1));
    DeviceElement other(Entry("O", 0x01CB, 1, 0x4000, 1));
    DeviceElement unlisted(Entry("U", 0x1234, 1, 0x4000, 1));
    // A table without any types filters nothing, whatever its state, so a console with no
    // configured types still shows its devices.
    CDeviceTypeTable empty;
    for (std::uint16_t s : {TYPES_SELECTED, TYPES_MAKER, TYPES_ALL}) {
        empty.SetState(s);
        EXPECT_TRUE(empty.IsTypeShown(SwapBytes16(0x01CB), FALSE));
    }
    // AddType takes the type in host order, while the look-ups and SetTypeSelected take it as it
    // stands in a packet, hence SwapBytes16 around their arguments.
    types.AddType(0x056A, "K490-002", 0, false);
    types.AddType(0x01CB, "First", 0, false);
    // The maker state ignores selections and passes only 0x056A here, the selected state passes
    // just what is ticked, and the all state passes even 0x1234, which the table does not list.
    struct {
        std::uint16_t state;
        bool selectFirst;
        bool maker, other, unlisted;
    } cases[] = {{TYPES_MAKER, false, true, false, false},
                 {TYPES_SELECTED, false, false, false, false},
                 {TYPES_SELECTED, true, false, true, false},
                 {TYPES_ALL, false, true, true, true}};
    for (const auto& c : cases) {
        types.SetState(c.state);
        types.SetTypeSelected(SwapBytes16(0x01CB), c.selectFirst);
        EXPECT_EQ(devices.IsShown(&maker, FALSE), c.maker) << c.state;
        EXPECT_EQ(devices.IsShown(&other, FALSE), c.other) << c.state;
        EXPECT_EQ(devices.IsShown(&unlisted, FALSE), c.unlisted) << c.state;
    }
    DeviceTypeEntry* first = nullptr;
    ASSERT_TRUE(types.FindType(SwapBytes16(0x01CB), &first));
    // The flag is still 1 although the last case cleared the selection again, so deselecting a
    // type does not withdraw its pending query.
    EXPECT_EQ(first->queryPending, 1); // newly selected: to be queried
}

TEST(DeviceTypes, ReadFromTheDevicesSection)
{
    // This test has no window fixture, so it sets up its own driver; any message that driver
    // reports fails the test.
    ktw::TestDriver d([](const std::string& m) { ADD_FAILURE() << m; });
    CDeviceTypeTable t;
    t.LoadFromProfile(Fixture("devices.ini").c_str());
    struct {
        std::uint16_t type;
        const char* name;
    } cases[] = {{0x056B, "K490-001"}, {0x058B, "Decimal"}, {0x0752, "K490-012"}, {0x01CB, "FirstGen"}};
    for (const auto& c : cases) {
        const char* n = t.GetTypeName(SwapBytes16(c.type));
        ASSERT_NE(n, nullptr) << std::hex << c.type;
        EXPECT_STREQ(n, c.name);
    }
    // An unlisted type gives a null pointer and not an empty name, so callers must check before
    // using the result.
    EXPECT_EQ(t.GetTypeName(SwapBytes16(0x1111)), nullptr);
    EXPECT_EQ(t.Count(), 6);
}

TEST_F(Tables, DevicesSectionOddities)
{
    std::string ini = std::string(KTW_BINARY_DIR) + "/devicelist-oddities.ini";
    FILE* f = std::fopen(ini.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 1386 is 0x056A in decimal, so First and Second name the same type. Word has no numeric value
    // and produces neither an entry nor a row. That leaves two types but three rows, which come
    // out sorted and not in file order.
    std::fputs("[Devices]\r\nFirst=0x056A\r\nSecond=1386\r\nWord=abc\r\n"
               "AVeryLongDeviceTypeName=0x0751\r\n", f);
    // The file must be closed before the list is made, or the buffered text might not be there to
    // read.
    std::fclose(f);
    HWND lb = ListBox(7);
    CDeviceTypeList list(lb, ini.c_str());
    // Two keys of one type: one entry named after the later key, a row for each key.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.GetTypeName(SwapBytes16(0x056A)), "Second");
    EXPECT_STREQ(list.GetTypeName(SwapBytes16(0x0751)), "AVeryLongDeviceTyp"); // cut to 18
    EXPECT_EQ(Rows(lb), (std::vector<std::string>{"AVeryLongDeviceTyp", "First", "Second"}));
}

TEST_F(Tables, NetworkUpdates)
{
    // While the table wants its local network, it learns it from the packet itself: no route below
    // names network 1, yet it gets a row with 0 hops and 1 tick. The route to network 0 is
    // skipped. 0x01000000 is 1 with its bytes reversed, so a mix-up of byte order would merge it
    // with the local network.
    nets.SetWantsLocal(TRUE);
    Rip({{0x10, 1, 5}, {0, 1, 1}, {0x02, 2, 3}, {0x01000000, 1, 2}});
    EXPECT_EQ(Rows(netBox), (std::vector<std::string>{"00000001\t 0\t    1", "00000002\t 2\t    3",
                                                      "00000010\t 1\t    5", "01000000\t 1\t    2"}));
    EXPECT_FALSE(nets.WantsLocal());
    EXPECT_EQ(nets.LocalNetwork(), SwapBytes32(1));
    Rip({{0x10, 3, 5}}); // equal ticks: no change
    EXPECT_EQ(Rows(netBox)[2], "00000010\t 1\t    5");
    // Ticks alone decide: this route wins with 4 against 5 although it takes 3 hops instead of 1.
    Rip({{0x10, 3, 4}}); // fewer ticks: replaced, with its router
    EXPECT_EQ(Rows(netBox)[2], "00000010\t 3\t    4");
    NetworkEntry* e = nullptr;
    ASSERT_TRUE(nets.FindNetwork(SwapBytes32(0x10), &e));
    EXPECT_EQ(e->router[5], 9);
    Rip({{0x10, 16, 0}, {0x77, 16, 0}}); // gone, and unknown-and-down ignored
    EXPECT_FALSE(nets.FindNetwork(SwapBytes32(0x10), nullptr));
    EXPECT_FALSE(nets.FindNetwork(SwapBytes32(0x77), nullptr));
    // Left are the local network 1, network 2 and 0x01000000.
    EXPECT_EQ(nets.Count(), 3);
    Rip({{0x300, 1, 1}}, 20); // a length below 32 carries nothing
    EXPECT_FALSE(nets.FindNetwork(SwapBytes32(0x300), nullptr));
    Rip({{1, 16, 0}}); // the local network going down makes the table want it again
    EXPECT_TRUE(nets.WantsLocal());
    EXPECT_EQ(nets.LocalNetwork(), 0u);
}

TEST_F(Tables, SpecificModeTakesOnlyTheRequestedNetwork)
{
    CNetworkTable t(1, 0);
    // With mode 1 and no network requested yet, the update is refused and returns 0; the same call
    // returns 1 once the network matches the request.
    EXPECT_EQ(t.Update(SwapBytes32(0x0A), 1, 2, nullptr), 0);
    t.SetRequestedNetwork(SwapBytes32(0x0A));
    EXPECT_EQ(t.Update(SwapBytes32(0x0A), 1, 2, nullptr), 1);
    EXPECT_TRUE(t.IsNetworkShown(0)); // network 0 always passes
    // Being in the table is not enough to be shown: the network must also be selected, or the
    // all-networks switch set, which even lets through 0x0B that was never added.
    EXPECT_FALSE(t.IsNetworkShown(SwapBytes32(0x0A)));
    t.SetNetworkSelected(SwapBytes32(0x0A), true);
    EXPECT_TRUE(t.IsNetworkShown(SwapBytes32(0x0A)));
    EXPECT_FALSE(t.IsNetworkShown(SwapBytes32(0x0B)));
    t.SetAllNetworks(TRUE);
    EXPECT_TRUE(t.IsNetworkShown(SwapBytes32(0x0B)));
    // Network 0 as local: added and removed again, no longer wanted, local number 0.
    CNetworkTable z(0, 0);
    z.AddLocalNetwork(0, TRUE, TRUE);
    EXPECT_EQ(z.Count(), 0);
    EXPECT_FALSE(z.WantsLocal());
    EXPECT_EQ(z.LocalNetwork(), 0u);
}

} // namespace
