// The lists' dialogs rendered offscreen, each saved as a picture: the zone filter dialog, the
// device filter dialog for a user and for a port, the community dialog, the port chooser and
// the zone chooser.
// The library's records name a field "signals", which Qt's keywords would take: Qt comes last.
#include "devices/config/lists/communities.h"
#include "devices/config/lists/devicefilterdlg.h"
#include "devices/config/lists/devicefilters.h"
#include "devices/config/lists/portselection.h"
#include "devices/config/lists/zonefilterdlg.h"
#include "devices/config/lists/zonefilters.h"
#include "devices/config/lists/zonetable.h"
#include "tests/devices/config/lists/lists_fixture.h"
#include "tests/platform/ui/qt/qtfixture.h"

#include <QImage>

namespace {

// Each test builds its records on the stack, puts a dialog over them and hands it to Picture. The
// records are declared before the dialog that points at them, so they outlive it.
class Render : public ktwqt::QtTest {
protected:
    Render()
    {
        liststest::LoadResources();
        std::string ini = std::string(KTW_BINARY_DIR) + "/qt-png/lists-prefs.ini";
        QDir().mkpath(KTW_BINARY_DIR "/qt-png");
        liststest::WriteFile(ini, "[Device Filter Types]\r\nLaserWriter=\r\nAFPServer=\r\nImageWriter=\r\n");
        // The types are the key names of the section. The values after the equals signs stay
        // empty.
        preferences.ReadDeviceTypes(ini.c_str());
        app.preferences = &preferences;
    }
    // The dialog made modeless from its template, shown and saved.
    static void Picture(CDialog& dialog, UINT templateId, const std::string& name)
    {
        // A fatal assertion returns from Picture alone, so after a failed Create the calling test
        // still runs on to its end.
        ASSERT_TRUE(dialog.Create(templateId));
        dialog.ShowWindow(SW_SHOW);
        // Runs between showing and saving, so that waiting window messages are handled before the
        // picture is taken.
        Drain();
        std::string path = Png(dialog.m_hWnd, name);
        // The picture is read back from disk, so a file that was not written or cannot be decoded
        // shows up as a null image. The width check then rules out a collapsed window.
        QImage image(QString::fromStdString(path));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GT(image.width(), 50) << name;
        dialog.DestroyWindow();
    }
    // Declared before app, which holds a pointer to it, and therefore destroyed after app.
    CPreferencesDocument preferences;
    liststest::TestApp app;
};

TEST_F(Render, ZoneFilterDialog)
{
    CZoneNameList names;
    names.AddEntry(new CZoneNameEntry("Engineering", 1));
    names.AddEntry(new CZoneNameEntry("Sales, West", 2));
    CPortZonesFilterEntry entry(CString("bob"), ZONES_LISTED_INACCESSIBLE);
    // The filter refers to zones by their index in names: 1 is Engineering and 2 is "Sales, West".
    entry.GetFilters()->AddEntry(new CZoneNameIndexEntry(1));
    entry.GetFilters()->AddEntry(new CZoneNameIndexEntry(2));
    CATZoneTable table;
    table.AddEntry(new CATZoneTableEntry("Lab", 50, 60, 1));
    CZoneFilterDialog dialog(&entry, &names, &table, nullptr);
    Picture(dialog, IDD_ZONE_FILTER, "zone-filter-2062");
}

TEST_F(Render, DeviceFilterDialogForAUser)
{
    CPortDeviceFiltersEntry entry(CString("bob"));
    entry.GetFilters()->AddEntry(new CDeviceFilterEntry(0, 0, "LaserWriter", 0, "Accounting Department Printer"));
    entry.GetFilters()->AddEntry(new CDeviceFilterEntry(1, 1, "=", 1, "="));
    CDeviceFilterDialog dialog(&entry, 1, nullptr);
    Picture(dialog, IDD_DEVICE_FILTER, "device-filter-2072-user");
}

TEST_F(Render, DeviceFilterDialogForAPort)
{
    // The WORD cast selects the constructor for a port instead of the one for a user name. Code 8
    // is Port 1.
    CPortDeviceFiltersEntry entry(WORD(8));
    entry.GetFilters()->AddEntry(new CDeviceFilterEntry(8, 10, 0, 0, "AFPServer", 1, "="));
    entry.GetFilters()->AddEntry(new CDeviceFilterEntry(8, 2, 1, 1, "=", 1, "="));
    CDeviceFilterDialog dialog(&entry, 3, nullptr);
    Picture(dialog, IDD_DEVICE_FILTER, "device-filter-2072-port");
}

TEST_F(Render, CommunityDialog)
{
    CSNMPCommunityListEntry entry(0, "public", COMMUNITY_CLEAR_STATISTICS);
    CSNMPCommunityEditDialog dialog(&entry, nullptr);
    Picture(dialog, IDD_SNMP_COMMUNITY, "community-2069");
}

TEST_F(Render, PortChooser)
{
    CPortSelectionDialog dialog("Choose a Port", "Select an item:", 3, TRUE, nullptr);
    Picture(dialog, IDD_SELECTION_LIST, "port-chooser-2071");
}

TEST_F(Render, ZoneChooser)
{
    CATZoneTable table;
    // The first element spells out the pair type so that the others can be bare braces. Lab comes
    // twice with different starts, giving 50 to 150 and 400 to 500. The sum is an int, hence the
    // cast back to WORD.
    for (auto [name, start] : {std::pair<const char*, WORD>{"Sales", 100}, {"Eng", 100}, {"Lab", 50}, {"Lab", 400}}) {
        table.AddEntry(new CATZoneTableEntry(name, start, static_cast<WORD>(start + 100), 1));
    }
    CZoneSelectionDialog dialog(&table, 5184, 5185, nullptr);
    Picture(dialog, IDD_MULTI_SELECTION_LIST, "zone-chooser-4006");
}

} // namespace
