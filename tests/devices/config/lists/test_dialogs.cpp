// The lists' dialogs driven headless: the device filter dialog (ports, order, required fields,
// the type list), the zone filter dialog (modes, zones typed and chosen), the community list
// and dialog, and the port chooser.
#include <memory>
#include <string>
#include <vector>

#include "app/shared/helpers.h"
#include "devices/config/lists/communities.h"
#include "devices/config/lists/devicefilterdlg.h"
#include "devices/config/lists/devicefilters.h"
#include "devices/config/lists/portselection.h"
#include "devices/config/lists/resources.h"
#include "devices/config/lists/zonefilterdlg.h"
#include "devices/config/lists/zonefilters.h"
#include "devices/config/lists/zonetable.h"
#include "lists_fixture.h"

namespace {

using liststest::ListsTest;

// Text beyond 255 characters is cut to fit the buffer. The buffer starts empty, so a window
// without text gives an empty string.
std::string Text(HWND window)
{
    char text[256] = "";
    GetWindowText(window, text, sizeof text);
    return text;
}

// List boxes and combo boxes answer different messages, so the flag must match the kind of
// control. An error count of -1 skips the loop and gives no rows. The text messages take no buffer
// size, so a row has to stay below 256 characters.
std::vector<std::string> ListRows(HWND list, bool combo = false)
{
    std::vector<std::string> rows;
    int n = static_cast<int>(SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[256] = "";
        SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

bool Enabled(ktw::TestDriver& driver, int id) { return IsWindowEnabled(driver.Control(id)) != FALSE; }

// ---- the device filter dialog ----

class DeviceFilterDialog : public ListsTest {
protected:
    // The types are written out of alphabetical order, while the tests expect the type combo to
    // list them sorted. The document has to be in place before a dialog is opened, because the
    // type combo is filled from it.
    DeviceFilterDialog()
    {
        std::string ini = (liststest::TestFolder() / "VornK490.INI").string();
        liststest::WriteFile(ini, "[Device Filter Types]\r\nLaserWriter=\r\nAFPServer=\r\nImageWriter=\r\n");
        preferences.ReadDeviceTypes(ini.c_str());
        app.preferences = &preferences;
    }
    // Adds a filter of all types and names for the port combo's row.
    void AddForRow(int row)
    {
        // The type, name and status choices are left as they stand, so the filters added by
        // successive calls differ in their port alone. Adding the same row twice would raise the
        // duplicate message.
        driver.SelectComboRow(IDC_OTHER_PORT, row);
        driver.Click(IDC_LIST_ADD);
    }
    // Declared before app so that the document outlives the pointer app holds to it.
    CPreferencesDocument preferences;
    liststest::TestApp app;
};

// Runs the same script for three own ports. With the own port's row left out, a row number does
// not give the port code directly, so the stored codes are compared with a table.
TEST_F(DeviceFilterDialog, ThePortComboLeavesTheOwnPortOutAndStoresTheCodesBehindIt)
{
    struct {
        WORD ownPort;
        std::vector<std::string> rows;
        // For own port 8 the rows after "All ports" are EtherTalk, Port 2 and Port 3, stored as 5,
        // 9 and 10. For own port 5 EtherTalk drops out and row 1 becomes Port 1, stored as 8.
        std::vector<WORD> codes; // stored for rows 1, 2, 3
    } cases[] = {
        {8, {"All ports", "EtherTalk", "Port 2", "Port 3"}, {5, 9, 10}},
        {5, {"All ports", "Port 1", "Port 2", "Port 3"}, {8, 9, 10}},
        {9, {"All ports", "EtherTalk", "Port 1", "Port 3"}, {5, 8, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownPort);
        CPortDeviceFiltersEntry entry(c.ownPort);
        CDeviceFilterDialog dialog(&entry, 3, nullptr);
        // The script is queued first because DoModal does not return until the dialog closes. It
        // captures locals by reference, which is sound as they live until DoModal is back.
        driver.Then([&] {
            EXPECT_EQ(Text(driver.Active()), "Device Filters for " + std::string(GetPortTypeName(c.ownPort)));
            EXPECT_EQ(ListRows(driver.Control(IDC_OTHER_PORT), true), c.rows);
            EXPECT_EQ(ListRows(driver.Control(IDC_STATUS), true),
                      (std::vector<std::string> {"shows devices on", "hides devices on"}));
            EXPECT_EQ(Text(driver.Control(IDC_FILTER_HEADER)), "Type\tName\tStatus\tPort(s)");
            // Row 1 is "hides devices on". Together with the initial choice of all types and names
            // it makes every filter added below a hide-all filter.
            driver.SelectComboRow(IDC_STATUS, 1);
            // Starts at 1 because row 0 is "All ports", which has no entry in the codes table.
            for (int row = 1; row <= 3; ++row) {
                AddForRow(row);
            }
            driver.Click(IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // Fatal, since the loop below takes filters 0 to 2 by index.
        ASSERT_EQ(entry.GetFilterCount(), 3);
        for (int i = 0; i < 3; ++i) {
            auto* filter = static_cast<CDeviceFilterEntry*>(entry.GetFilter(i));
            EXPECT_EQ(filter->GetOtherPort(), c.codes[static_cast<std::size_t>(i)]) << "row " << i + 1;
            EXPECT_EQ(filter->GetOwnPort(), c.ownPort);
            EXPECT_EQ(filter->GetKind(), CDeviceFilterEntry::kPortFilter);
            EXPECT_TRUE(filter->IsHideAll());
        }
    }
}

// Starts from AFPServer, ImageWriter, LaserWriter. Moving row 0 down twice gives ImageWriter,
// LaserWriter, AFPServer, and moving row 1 up then gives LaserWriter, ImageWriter, AFPServer.
TEST_F(DeviceFilterDialog, MoveUpAndDownStopAtTheEndsAndKeepTheMovedRowSelected)
{
    CPortDeviceFiltersEntry entry(CString("bob"));
    for (const char* type : {"AFPServer", "ImageWriter", "LaserWriter"}) {
        // The pair 1 and "=" in the name's place matches any name and is listed as "All Names".
        entry.GetFilters()->AddEntry(new CDeviceFilterEntry(0, 0, type, 1, "="));
    }
    CDeviceFilterDialog dialog(&entry, 1, nullptr);
    driver.Then([&] {
        EXPECT_FALSE(IsWindowVisible(driver.Control(IDC_OTHER_PORT))) << "a user's filters name no port";
        EXPECT_EQ(ListRows(driver.Control(IDC_STATUS), true), (std::vector<std::string> {"shows devices", "hides devices"}));
        EXPECT_EQ(Text(driver.Control(IDC_FILTER_HEADER)), "Type\tName\tStatus");
        EXPECT_FALSE(Enabled(driver, IDC_MOVE_UP)); // nothing selected yet
        EXPECT_FALSE(Enabled(driver, IDC_MOVE_DOWN));
        driver.SelectRow(IDC_FILTER_LIST, 0);
        EXPECT_FALSE(Enabled(driver, IDC_MOVE_UP));
        EXPECT_TRUE(Enabled(driver, IDC_MOVE_DOWN));
        driver.Click(IDC_MOVE_DOWN);
        // The selection follows the moved filter from row 0 to 1. The next click therefore moves
        // the same filter again without selecting it anew.
        EXPECT_EQ(SendMessage(driver.Control(IDC_FILTER_LIST), LB_GETCURSEL, 0, 0), 1);
        driver.Click(IDC_MOVE_DOWN);
        EXPECT_EQ(SendMessage(driver.Control(IDC_FILTER_LIST), LB_GETCURSEL, 0, 0), 2);
        // On the last of the three rows there is nowhere further down to go, so the button goes
        // grey while the one for moving up is enabled.
        EXPECT_FALSE(Enabled(driver, IDC_MOVE_DOWN));
        EXPECT_TRUE(Enabled(driver, IDC_MOVE_UP));
        driver.SelectRow(IDC_FILTER_LIST, 1);
        driver.Click(IDC_MOVE_UP);
        EXPECT_EQ(SendMessage(driver.Control(IDC_FILTER_LIST), LB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(Enabled(driver, IDC_MOVE_UP));
        // Rows of a user's filters still end in a tab, because the port column is there but empty.
        EXPECT_EQ(ListRows(driver.Control(IDC_FILTER_LIST)),
                  (std::vector<std::string> {"LaserWriter\tAll Names\tShow\t", "ImageWriter\tAll Names\tShow\t",
                                             "AFPServer\tAll Names\tShow\t"}));
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The list box was checked above. This checks that the entry itself holds the new order once
    // the dialog has closed.
    std::vector<std::string> order;
    for (int i = 0; i < entry.GetFilterCount(); ++i) {
        order.emplace_back(static_cast<CDeviceFilterEntry*>(entry.GetFilter(i))->GetTypeText());
    }
    EXPECT_EQ(order, (std::vector<std::string> {"LaserWriter", "ImageWriter", "AFPServer"}));
}

// One dialog session goes through each refusal in turn and then through a successful add, so every
// step depends on the state left by the one before it.
TEST_F(DeviceFilterDialog, RequiredTypeAndNameDuplicatesAndAnEmptyListAreRefused)
{
    CPortDeviceFiltersEntry entry(CString("bob"));
    CDeviceFilterDialog dialog(&entry, 1, nullptr);
    driver.Then([&] {
        EXPECT_EQ(ListRows(driver.Control(IDC_TYPE), true),
                  (std::vector<std::string> {"AFPServer", "ImageWriter", "LaserWriter"}));
        EXPECT_FALSE(Enabled(driver, IDC_TYPE)); // "All types" to begin with
        EXPECT_FALSE(Enabled(driver, IDC_NAME));
        // The expected box is announced before the click that raises it, because the click does
        // not return until the box has been answered.
        driver.ExpectBox("Device filters must contain at least one type of filter.", IDOK);
        driver.Click(IDOK);
        EXPECT_TRUE(IsWindowVisible(driver.Active()));

        driver.Click(IDC_TYPE_RADIO);
        EXPECT_TRUE(Enabled(driver, IDC_TYPE));
        SetWindowText(driver.Control(IDC_TYPE), "");
        driver.ExpectBox("A required field cannot be left blank;  please enter a value.", IDOK);
        driver.Click(IDC_LIST_ADD);
        // After the message the focus lands in the blank field, so the user can type at once.
        EXPECT_EQ(GetFocus(), driver.Control(IDC_TYPE));
        EXPECT_EQ(entry.GetFilterCount(), 0);

        // Row 2 of the sorted types is LaserWriter. With the type filled in, the next refusal can
        // come from the blank name alone.
        driver.SelectComboRow(IDC_TYPE, 2);
        driver.Click(IDC_NAME_RADIO);
        EXPECT_TRUE(Enabled(driver, IDC_NAME));
        driver.ExpectBox("A required field cannot be left blank;  please enter a value.", IDOK);
        driver.Click(IDC_LIST_ADD);
        EXPECT_EQ(GetFocus(), driver.Control(IDC_NAME));
        EXPECT_EQ(entry.GetFilterCount(), 0);

        driver.SetText(IDC_NAME, "Accounting");
        driver.Click(IDC_LIST_ADD);
        // The filter is in the entry as soon as Add is clicked, before OK: the dialog works on the
        // entry it was given.
        EXPECT_EQ(entry.GetFilterCount(), 1);
        driver.ExpectBox("That filter already exists.", IDOK);
        driver.Click(IDC_LIST_ADD);
        EXPECT_EQ(entry.GetFilterCount(), 1);
        // The same type in other letters is another filter.
        SetWindowText(driver.Control(IDC_TYPE), "laserwriter");
        driver.Click(IDC_LIST_ADD);
        EXPECT_EQ(entry.GetFilterCount(), 2);
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    auto* first = static_cast<CDeviceFilterEntry*>(entry.GetFilter(0));
    // The status was not touched, so the filter has the first choice, Show. The text ends in a tab
    // for the empty port column.
    EXPECT_EQ(first->GetText(0), "LaserWriter\tAccounting\tShow\t");
    EXPECT_EQ(first->GetKind(), CDeviceFilterEntry::kUserFilter);
}

TEST_F(DeviceFilterDialog, WithoutAPreferencesDocumentTheTypeComboStaysEmpty)
{
    // Undoes what the fixture's constructor set, and does so before the dialog is built, which
    // must cope with having no document to read types from.
    app.preferences = nullptr;
    CPortDeviceFiltersEntry entry(WORD(8));
    CDeviceFilterDialog dialog(&entry, 2, nullptr);
    driver.Then([&] {
        EXPECT_TRUE(ListRows(driver.Control(IDC_TYPE), true).empty());
        driver.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(entry.GetFilterCount(), 0);
}

// ---- the zone filter dialog ----

class ZoneFilterDialog : public ListsTest {
protected:
    // The two names hold indexes 1 and 2, so the next new name gets 3. The tests below count on
    // that.
    ZoneFilterDialog()
    {
        names.AddEntry(new CZoneNameEntry("sales", 1));
        names.AddEntry(new CZoneNameEntry("Lab", 2));
    }
    CZoneNameList names;
};

// Opens in a mode without a list, where the zone controls are grey, then switches to a listed mode
// and goes through an empty list, a lone wildcard, a new name, a known name and a duplicate.
TEST_F(ZoneFilterDialog, ZonesAreTypedIntoTheListedModesAndAnEmptyListIsRefused)
{
    CPortZonesFilterEntry entry(CString("bob"), ZONES_ALL_ACCESSIBLE);
    CZoneFilterDialog dialog(&entry, &names, nullptr, nullptr);
    driver.Then([&] {
        EXPECT_EQ(Text(driver.Active()), "Zones Filter for bob");
        EXPECT_EQ(ListRows(driver.Control(IDC_ZONE_MODE), true),
                  (std::vector<std::string> {"All zones will be accessible", "All zones will not be accessible",
                                             "Zones in the list will be accessible",
                                             "Zones in the list will not be accessible"}));
        for (int id : {IDC_ZONE_LIST, IDC_ZONE_NAME, IDC_ZONE_LABEL, IDC_LIST_ADD, IDC_ZONE_LIST_BUTTON}) {
            EXPECT_FALSE(Enabled(driver, id)) << id;
        }
        // The mode constant serves as the row number: the combo lists the modes in the order of
        // their values, and the mode read back at the end is the same constant.
        driver.SelectComboRow(IDC_ZONE_MODE, ZONES_LISTED_INACCESSIBLE);
        EXPECT_TRUE(Enabled(driver, IDC_ZONE_LIST));
        EXPECT_TRUE(Enabled(driver, IDC_ZONE_NAME));
        // The button stays grey even in a listed mode, since the dialog was given a null table to
        // choose from.
        EXPECT_FALSE(Enabled(driver, IDC_ZONE_LIST_BUTTON)) << "no zone table";
        driver.ExpectBox("Zone filters must contain at least one zone.", IDOK);
        driver.Click(IDOK);
        EXPECT_TRUE(IsWindowVisible(driver.Active()));

        driver.SetText(IDC_ZONE_NAME, "*");
        driver.ExpectBox("You cannot use the '*' wildcard as the only character in this field.", IDOK);
        driver.Click(IDC_LIST_ADD);
        EXPECT_EQ(entry.GetFilterCount(), 0);
        driver.SetText(IDC_ZONE_NAME, "Sales"); // not "sales": a new zone name
        driver.Click(IDC_LIST_ADD);
        // A successful add empties the field, ready for the next name.
        EXPECT_EQ(Text(driver.Control(IDC_ZONE_NAME)), "");
        driver.SetText(IDC_ZONE_NAME, "Lab");
        driver.Click(IDC_LIST_ADD);
        driver.SetText(IDC_ZONE_NAME, "Lab");
        driver.ExpectBox("The zone \"Lab\" already exists.", IDOK);
        driver.Click(IDC_LIST_ADD);
        EXPECT_EQ(ListRows(driver.Control(IDC_ZONE_LIST)), (std::vector<std::string> {"Sales", "Lab"}));
        // The field is cleared so that OK is clicked with no name left in it after the duplicate
        // was turned down.
        driver.SetText(IDC_ZONE_NAME, "");
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(entry.GetMode(), ZONES_LISTED_INACCESSIBLE);
    EXPECT_EQ(entry.GetFilterDescription(), "2 zones inaccessible");
    // Names are matched by case here, so "Sales" does not reuse index 1 of "sales" but is appended
    // to the shared list as number 3.
    EXPECT_EQ(names.FindIndexByName("Sales"), 3);
    ASSERT_EQ(entry.GetFilterCount(), 2);
    // The filters keep the order in which the zones were added, not the order of the names:
    // "Sales" with index 3 comes before "Lab" with index 2.
    EXPECT_EQ(static_cast<CZoneNameIndexEntry*>(entry.GetFilter(0))->GetIndex(), 3);
    EXPECT_EQ(static_cast<CZoneNameIndexEntry*>(entry.GetFilter(1))->GetIndex(), 2);
}

// The first part opens and cancels the dialog with three tables to see when the button is offered.
// The second part goes through the chooser with the real table.
TEST_F(ZoneFilterDialog, TheZoneListButtonOffersOnlyARealTableAndAddsTheChosenZones)
{
    CATZoneTable wildcard;
    // A table whose one zone is "*" names nothing to choose from, so it counts the same as an
    // empty table.
    wildcard.AddEntry(new CATZoneTableEntry("*", 1, 1, 1));
    CATZoneTable table;
    for (auto [name, start] : {std::pair<const char*, WORD>{"Eng", 100}, {"Lab", 50}, {"Office", 60}, {"Lab", 300}}) {
        table.AddEntry(new CATZoneTableEntry(name, start, start, 1));
    }
    CATZoneTable empty;
    struct {
        const CList* table;
        bool offered;
    } cases[] = {{&wildcard, false}, {&empty, false}, {&table, true}};
    for (const auto& c : cases) {
        // The mode is a listed one from the start, so the state of the button depends on the table
        // alone.
        CPortZonesFilterEntry entry(WORD(8), ZONES_LISTED_ACCESSIBLE);
        CZoneFilterDialog dialog(&entry, &names, c.table, nullptr);
        driver.Then([&] {
            EXPECT_EQ(Text(driver.Active()), "Zones Filter for Port 1");
            EXPECT_EQ(Enabled(driver, IDC_ZONE_LIST_BUTTON), c.offered);
            driver.Click(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }

    CPortZonesFilterEntry entry(WORD(8), ZONES_LISTED_ACCESSIBLE);
    CZoneFilterDialog dialog(&entry, &names, &table, nullptr);
    // The three steps run in turn as windows open and close: this click opens the chooser, the
    // second step works in the chooser, and the third is back in the filter dialog.
    driver.Then([&] { driver.Click(IDC_ZONE_LIST_BUTTON); });
    driver.Then([&] {
        EXPECT_EQ(Text(driver.Active()), "Zones");
        // Lab is in the table twice, with starts 50 and 300, but is offered once. The rows are
        // sorted by name.
        EXPECT_EQ(ListRows(driver.Control(4008)), (std::vector<std::string> {"Eng", "Lab", "Office"}));
        driver.SelectRow(4008, 2);
        // The last argument adds row 0 to the selection instead of replacing row 2, so Eng and
        // Office are both chosen.
        driver.SelectRow(4008, 0, false, true);
        driver.Click(IDOK);
    });
    driver.Then([&] {
        // The chosen zones arrive in row order, although Office was selected first.
        EXPECT_EQ(ListRows(driver.Control(IDC_ZONE_LIST)), (std::vector<std::string> {"Eng", "Office"}));
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(entry.GetFilterCount(), 2);
    // Neither zone was known, so they are appended to the names as 3 and 4, after the fixture's
    // two.
    EXPECT_EQ(names.GetZoneName(3), "Eng");
    EXPECT_EQ(names.GetZoneName(4), "Office");
}

// A null entry must not bring the dialog down. The caption stays as the template has it, a zone
// added from code is ignored, and OK closes without asking for at least one zone.
TEST_F(ZoneFilterDialog, WithoutAnEntryTheDialogKeepsItsCaptionAndAddsNothing)
{
    CZoneFilterDialog dialog(nullptr, &names, nullptr, nullptr);
    driver.Then([&] {
        EXPECT_EQ(Text(driver.Active()), "Dialog");
        dialog.AddZoneByName("Lab");
        driver.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(names.GetCount(), 2);
}

// ---- communities ----

class Communities : public ListsTest {
protected:
    // Builds a small window of its own, so that the list can be tested without the dialog that
    // normally holds it. Control numbers 100 to 103 in the template must agree with those passed
    // to Attach and to the edit list.
    Communities()
    {
        // The checks in this constructor are non-fatal ones because the fatal kind returns from
        // the function, which a constructor does not allow.
        EXPECT_TRUE(ktw::LoadResourceText(nullptr, R"RES(
dialog 9200 0 0 200 120 caption "Communities" style WS_POPUP|WS_CAPTION|WS_VISIBLE
  control 100 LISTBOX "" 4 4 120 80 style LBS_NOTIFY|LBS_USETABSTOPS|WS_BORDER
  control 101 BUTTON "Add" 130 4 50 14 style BS_PUSHBUTTON
  control 102 BUTTON "Replace" 130 22 50 14 style BS_PUSHBUTTON
  control 103 BUTTON "Remove" 130 40 50 14 style BS_PUSHBUTTON
end
)RES"));
        EXPECT_TRUE(window.Create(9200u));
        listBox.Attach(::GetDlgItem(window.m_hWnd, 100));
        WORD access = COMMUNITY_READ_ONLY;
        // Five names: four for the rows that cannot be removed and "extra" as the first that can.
        // "public" gets read-only access and the others get configure.
        for (const char* name : {"public", "private", "monitor", "admin", "extra"}) {
            communities.AddEntry(new CSNMPCommunityListEntry(7, name, access));
            access = COMMUNITY_CONFIGURE;
        }
        editList = std::make_unique<CSNMPCommunityEditList>(&communities, &listBox, 101, 102, 103);
        editList->FillListBox();
    }
    ~Communities() override
    {
        // The edit list goes first, while the list box and the entries it points to still exist.
        // The list box then lets go of its handle, because the window owns the control and
        // destroys it.
        editList.reset();
        listBox.Detach();
        window.DestroyWindow();
    }
    CDialog window;
    CListBox listBox;
    CList communities {TRUE};
    // Held by pointer so that it can be built after the window exists and dropped before the
    // window is destroyed.
    std::unique_ptr<CSNMPCommunityEditList> editList;
};

TEST_F(Communities, TheFirstFourRowsCannotBeRemoved)
{
    HWND remove = ::GetDlgItem(window.m_hWnd, 103);
    for (int row = 0; row < 5; ++row) {
        listBox.SetCurSel(row);
        // Selecting a row from code sends no notification, so the handler is called by hand to
        // update the buttons.
        editList->OnSelChange();
        EXPECT_EQ(IsWindowEnabled(remove) != FALSE, row >= 4) << row;
    }
    // With nothing selected the button must be grey too, so -1 must not be taken for a removable
    // row.
    listBox.SetCurSel(-1);
    editList->OnSelChange();
    EXPECT_FALSE(IsWindowEnabled(remove));
}

TEST_F(Communities, NamesAreFoundWholeAndWhateverTheirCase)
{
    EXPECT_EQ(ListRows(listBox.m_hWnd)[0], "public\tRead only");
    struct {
        const char* name;
        int row;
    } cases[] = {{"Public", 0}, {"PUBLIC", 0}, {"pub", -1}, {"admin", 3}, {"extra", 4}, {"extras", -1}, {"e", -1}};
    for (const auto& c : cases) {
        CSNMPCommunityListEntry wanted(0, c.name, 0);
        // Starts at a value no search returns, which shows that a failed search really writes -1.
        int row = 99;
        // "pub" is a mere beginning of "public", and "extras" is longer than "extra", so neither
        // is found. "PUBLIC" differs in case alone and gives row 0.
        EXPECT_EQ(editList->FindEntry(&wanted, &row) != FALSE, c.row >= 0) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
    }
    // Only "pub..." begins the list box's own prefix search; the exact search finds nothing.
    EXPECT_EQ(listBox.SendMessage(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("pub")), 0);

    auto* twin = new CSNMPCommunityListEntry(7, "PRIVATE", COMMUNITY_NO_ACCESS);
    driver.ExpectBox("The entry \"PRIVATE\" already exists.", IDOK);
    EXPECT_FALSE(editList->AddWithMessages(twin));
    // A refused entry is not taken over by the list, so it still belongs to the caller and is
    // deleted here.
    delete twin;
    EXPECT_EQ(communities.GetCount(), 5);
}

TEST_F(Communities, EntriesTextsAndEquality)
{
    // The codes 0 to 3 have a text. The value 4 lies just past them and gives an empty one.
    struct {
        WORD access;
        const char* text;
    } cases[] = {{0, "No Access"}, {1, "Read only"}, {2, "Clear statistics"}, {3, "Configure"}, {4, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CSNMPCommunityListEntry(0, "x", c.access).GetAccessText(), c.text) << c.access;
    }
    CSNMPCommunityListEntry long_(3, "averyveryverylongcommunityname", 2);
    // The name has 30 characters. The list text keeps the first 13 and adds three dots, 16 in all,
    // while the display text below gives the full name.
    EXPECT_EQ(long_.GetText(0), "averyveryvery...\tClear statistics");
    EXPECT_EQ(long_.GetDisplayText(0, nullptr), "averyveryverylongcommunityname");
    std::unique_ptr<CListEntry> copy(long_.Clone());
    EXPECT_TRUE(long_.IsEqual(copy.get()));
    EXPECT_EQ(static_cast<CSNMPCommunityListEntry*>(copy.get())->GetSecondValue(), 3);
    // Equality also covers the second value, 3 against 4, and the case of the name. This is
    // stricter than the list's search, which ignores case.
    CSNMPCommunityListEntry otherSecond(4, "averyveryverylongcommunityname", 2);
    CSNMPCommunityListEntry otherCase(3, "AveryVeryVeryLongCommunityName", 2);
    EXPECT_FALSE(long_.IsEqual(&otherSecond));
    EXPECT_FALSE(long_.IsEqual(&otherCase));
}

TEST_F(Communities, TheDialogEditsOneCommunityAndRequiresAName)
{
    CSNMPCommunityListEntry entry(0, "public", COMMUNITY_READ_ONLY);
    CSNMPCommunityEditDialog dialog(&entry, nullptr);
    driver.Then([&] {
        EXPECT_EQ(Text(driver.Active()), "SNMP Community");
        EXPECT_EQ(Text(driver.Control(IDC_COMMUNITY_NAME)), "public");
        EXPECT_EQ(ListRows(driver.Control(IDC_COMMUNITY_ACCESS), true),
                  (std::vector<std::string> {"No Access", "Read Only", "Clear Statistics", "Configure"}));
        // The row in the combo is the access code itself: read-only is 1, and choosing row 3 below
        // stores the configure code.
        EXPECT_EQ(SendMessage(driver.Control(IDC_COMMUNITY_ACCESS), CB_GETCURSEL, 0, 0), 1);
        driver.SetText(IDC_COMMUNITY_NAME, "");
        driver.ExpectBox("A required field cannot be left blank;  please enter a value.", IDOK);
        driver.Click(IDOK);
        EXPECT_EQ(GetFocus(), driver.Control(IDC_COMMUNITY_NAME));
        driver.SetText(IDC_COMMUNITY_NAME, std::string(80, 'c'));
        // The field accepts 71 characters, so the last 9 of the 80 are dropped on entry and the
        // stored name has 71 as well.
        EXPECT_EQ(Text(driver.Control(IDC_COMMUNITY_NAME)), std::string(71, 'c'));
        driver.SelectComboRow(IDC_COMMUNITY_ACCESS, 3);
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(entry.GetName(), CString(std::string(71, 'c').c_str()));
    EXPECT_EQ(entry.GetAccess(), COMMUNITY_CONFIGURE);

    // A second dialog checks that Cancel leaves the entry as it was, although the name field had
    // been changed.
    CSNMPCommunityListEntry kept(0, "public", COMMUNITY_READ_ONLY);
    CSNMPCommunityEditDialog cancelled(&kept, nullptr);
    driver.Then([&] {
        driver.SetText(IDC_COMMUNITY_NAME, "other");
        driver.Click(IDCANCEL);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(kept.GetName(), "public");

    // Cleared first, so that the log holds just the line written by the constructor below. That
    // constructor reports a null entry and leaves an empty name and access 0.
    ktw::ClearTraceLog();
    CSNMPCommunityEditDialog none(nullptr, nullptr);
    EXPECT_EQ(ktw::TraceLog(), (std::vector<std::string> {"CSNMPCommunityEditDialog - Invalid entry in constructor.\n"}));
    EXPECT_EQ(none.m_Name, "");
    EXPECT_EQ(none.m_Access, 0);
}

// ---- the port chooser ----

using PortChooser = ListsTest;

// The first dialog gets a number of serial ports and the second an explicit array of codes. Both
// report the chosen port as a code, not as a row.
TEST_F(PortChooser, ListsAllPortsEtherTalkAndTheSerialPortsByCode)
{
    CPortSelectionDialog dialog("Choose a Port", "Select an item:", 3, TRUE, nullptr);
    driver.Then([&] {
        EXPECT_EQ(ListRows(driver.Control(2680)),
                  (std::vector<std::string> {"All ports", "EtherTalk", "Port 1", "Port 2", "Port 3"}));
        // Row 3 is Port 2, which has code 9. Port 1 is 8, so serial port n has code n + 7.
        driver.SelectRow(2680, 3);
        driver.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSelectedPort(), 9);

    // Code 2 is listed as "All ports", 10 as Port 3 and 12 as Port 5. EtherTalk does not appear
    // because its code is not in the array.
    const WORD codes[] = {2, 10, 12};
    CPortSelectionDialog given("Choose a Port", "Select an item:", codes, 3, nullptr);
    driver.Then([&] {
        EXPECT_EQ(ListRows(driver.Control(2680)), (std::vector<std::string> {"All ports", "Port 3", "Port 5"}));
        driver.Click(IDCANCEL);
    });
    EXPECT_EQ(given.DoModal(), IDCANCEL);
    // After Cancel the result is 1, which is none of the codes that were offered.
    EXPECT_EQ(given.GetSelectedPort(), 1);
}

} // namespace
