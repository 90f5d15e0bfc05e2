// Discovery of the simulated routers through SAP and the Select Devices dialog.
#include "logger_fixture.h"

#include "tests/run_command.h"

using namespace loggertest;

namespace {

// A dialog list's rows in sorted order.
std::vector<std::string> ListLines(HWND dlg, int id)
{
    // The order in which routers answer is left to the network, so the rows are sorted before they
    // are compared.
    std::vector<std::string> out = ktwtest::ListRows(GetDlgItem(dlg, id));
    std::sort(out.begin(), out.end());
    return out;
}

// The routers differ in the property under test. R2 and R7 announce other sockets, R3 is 16 hops
// away and R4's answer carries another type: these four must not be listed. R5 and R6 share a name
// but not a type and count as two devices. R8 answers twice and must appear once.
class Discovery : public LoggerSimTest {
protected:
    static void SetUpTestSuite()
    {
        StartSim({
            R"({"name": "R1", "type": "K490-002", "sap_interval": 0})",
            R"({"name": "R2", "type": "K490-001", "sap_interval": 0, "socket": "0x829E"})",
            R"({"name": "R3", "type": "K490-012", "sap_interval": 0, "hops": 16})",
            R"({"name": "R4", "type": "K490-011", "sap_interval": 0})",
            R"({"name": "R5", "type": "K490-012", "sap_interval": 0, "sap_name": "TWIN"})",
            R"({"name": "R6", "type": "K490-011", "sap_interval": 0, "sap_name": "TWIN"})",
            R"({"name": "R7", "type": "K490-001", "sap_interval": 0, "socket": "0x829D"})",
            R"({"name": "R8", "type": "K490-001", "sap_interval": 0})",
            R"({"name": "R9", "type": "K490-002", "sap_interval": 0, "sap_name": "TAB\tNAME\u001b"})",
        });
        Sim().Fault("R4", R"({"kind": "replace", "service": "sap", "type": 4})");
        Sim().Fault("R8", R"({"kind": "duplicate", "service": "sap"})");
    }
};

TEST_F(Discovery, FindsTheRoutersOnceEachAndSkipsTheOthers)
{
    const std::string capture = config.File("logger.pcap");
    // The variable is set only around Start(), so this logger writes a capture and loggers started
    // by later tests do not.
    setenv("KTW_IPX_CAPTURE", capture.c_str(), 1);
    // R1 is in the section and answers, so it begins as selected. The second node belongs to no
    // simulated router and is gone from the section after OK.
    WriteIni("[Logged Devices]\r\n" + NodeKey(Router("R1")) + "=R1\r\n000000000001=Gone\r\n");
    ASSERT_TRUE(Start());
    unsetenv("KTW_IPX_CAPTURE");
    std::vector<std::string> selected, notSelected;
    // The steps are queued before the command, because the command returns only when the dialog
    // has closed.
    driver.Then([&] {
        HWND dlg = driver.Active();
        char caption[64];
        GetWindowText(dlg, caption, sizeof caption);
        EXPECT_STREQ(caption, "Select Devices To Log");
        selected = ListLines(dlg, IDC_SELECTED);
        notSelected = ListLines(dlg, IDC_NOTSELECTED);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_ADD)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_REMOVE)));
        driver.Click(IDOK);
    });
    const DWORD before = GetTickCount();
    driver.Command(g_logger.mainWindow, IDM_SELECTDEVICES);
    // The difference is unsigned and stays right even if the tick count wraps during the search.
    EXPECT_GE(GetTickCount() - before, 3300u + 333u);
    EXPECT_EQ(selected, (std::vector<std::string>{"R1\tK490-002"}));
    // A name's own tab and escape show as marks: the tab of the line is the model's column.
    EXPECT_EQ(notSelected, (std::vector<std::string>{"R8\tK490-001", "TAB?NAME?\tK490-002", "TWIN\tK490-011/T",
                                                     "TWIN\tK490-012/E"}));
    EXPECT_EQ(DeviceTable.count, 0); // emptied after the dialog
    // Unchanged devices are not asked anything; the device not found leaves the section.
    EXPECT_EQ(Ini(), "[Logged Devices]\r\n" + NodeKey(Router("R1")) + "=R1\r\n");

    // tshark reads the logger's capture: four queries 550 ms apart, one per router type.
    DestroyWindow(g_logger.mainWindow);
    // Packet type 1 keeps the queries and drops the routers' answers. The error stream is
    // discarded so that only time and type pairs are parsed.
    std::string out = ktwtest::RunCommand("tshark -r " + capture +
                                          " -Y 'ipxsap.packet_type == 1' -T fields -e frame.time_relative -e ipxsap.server.type "
                                          "2>/dev/null");
    std::istringstream in(out);
    std::vector<double> times;
    std::vector<std::string> types;
    double t;
    std::string type;
    while (in >> t >> type) {
        times.push_back(t);
        types.push_back(type);
    }
    // This is an ASSERT because the loop below relies on there being one time for each of the four
    // types.
    ASSERT_EQ(types, (std::vector<std::string>{"0x056a", "0x056b", "0x0752", "0x0751"})) << out;
    // Times are measured from the first query, so the tolerance does not add up: the third is due
    // at 1.10 s and passes between 1.02 and 1.18 s.
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[0], 0.55 * static_cast<double>(i), 0.08) << out;
    }
}

TEST_F(Discovery, CancelAfterMovingLinesAsksAndAddRemoveFollowTheSelection)
{
    // With no logged devices in the section the Selected list starts empty, which is why it is
    // disabled until something is added.
    WriteIni("");
    ASSERT_TRUE(Start());
    RealTimeClock::Install(3);
    driver.Then([&] {
        HWND dlg = driver.Active();
        driver.SelectRow(IDC_NOTSELECTED, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_ADD)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_REMOVE)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_SELECTED)));
        // This extends the selection to a second row, so one click on Add moves two lines.
        driver.SelectRow(IDC_NOTSELECTED, 1, false, true);
        driver.Click(IDC_ADD);
        EXPECT_EQ(ListLines(dlg, IDC_SELECTED).size(), 2u);
        EXPECT_EQ(DeviceTable.selected, 2);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_SELECTED)));
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_SELECTED));
        driver.SelectRow(IDC_SELECTED, 0);
        driver.Click(IDC_REMOVE);
        // Two were added and one was taken back, so the list and the table's own count must both
        // say 1.
        EXPECT_EQ(ListLines(dlg, IDC_SELECTED).size(), 1u);
        EXPECT_EQ(DeviceTable.selected, 1);
        // The Cancel button and closing the window lead to the same question. Cancel in the box
        // returns to the dialog, No leaves it without saving, so the section is still empty at the
        // end.
        driver.ExpectBox("Save changes before exiting?", IDCANCEL, "Select Devices To Log");
        driver.Click(IDCANCEL);
        EXPECT_TRUE(IsWindow(dlg));
        driver.ExpectBox("Save changes before exiting?", IDNO, "Select Devices To Log");
        driver.Close(dlg);
    });
    driver.Command(g_logger.mainWindow, IDM_SELECTDEVICES);
    EXPECT_EQ(Ini(), "");
}

// The fixture has 32 routers, two more than can be selected, so the limit is reached with devices
// to spare.
class ManyDevices : public LoggerSimTest {
protected:
    static void SetUpTestSuite()
    {
        std::vector<std::string> routers;
        for (int i = 0; i < 32; ++i) {
            routers.push_back(R"({"name": "M)" + std::to_string(i) + R"(", "type": "K490-002", "sap_interval": 0})");
        }
        StartSim(routers);
        // The answers to one query come 20 ms apart, as a network spreads them: eight listens
        // take a burst of 32 datagrams only as fast as the loop reposts them.
        for (int i = 0; i < 32; ++i) {
            // M0 answers at once and M31 after 620 ms.
            sim_->Fault("M" + std::to_string(i), R"({"kind": "delay", "service": "sap", "ms": )" + std::to_string(20 * i) + "}");
        }
    }
};

TEST_F(ManyDevices, ThirtyAtMostAreSelected)
{
    // The section names M0 to M30, one more than the limit. Thirty of these 31 start as selected;
    // the one left over and M31, which the section does not name, make the two rows on the other
    // side.
    std::string section = "[Logged Devices]\r\n";
    for (int i = 0; i < 31; ++i) {
        section += NodeKey(Router("M" + std::to_string(i))) + "=M" + std::to_string(i) + "\r\n";
    }
    WriteIni(section);
    ASSERT_TRUE(Start());
    // The clock is installed after Start(), so the search runs on real time while the delayed
    // answers come in.
    RealTimeClock::Install();
    driver.Then([&] {
        HWND dlg = driver.Active();
        EXPECT_EQ(ListLines(dlg, IDC_SELECTED).size(), 30u);
        EXPECT_EQ(ListLines(dlg, IDC_NOTSELECTED).size(), 2u);
        driver.SelectRow(IDC_NOTSELECTED, 0);
        driver.Click(IDC_ADD); // nothing more moves
        EXPECT_EQ(ListLines(dlg, IDC_SELECTED).size(), 30u);
        // The table's count must stay at 30 along with the list, or the two would disagree about
        // which devices are logged.
        EXPECT_EQ(DeviceTable.selected, 30);
        // The dialog asks about changes although Add moved nothing; No discards them.
        driver.ExpectBox("Save changes before exiting?", IDNO);
        driver.Click(IDCANCEL);
    });
    driver.Command(g_logger.mainWindow, IDM_SELECTDEVICES);
}

} // namespace
