// The console's own capture of a restart and a port reset, dissected by tshark.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ops_fixture.h"
#include "tests/run_command.h"

namespace {

using namespace opstest;
namespace fs = std::filesystem;

class Wire : public Ops {
protected:
    void SetUp() override
    {
        // Each test has a directory of its own, named after it, so captures don't overwrite each
        // other.
        fs::path dir = fs::path(KTW_BINARY_DIR) / "ops-wire" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        capture = (dir / "console.pcap").string();
        // An old capture is removed before the fixture starts, so the packets read later are from
        // this run alone.
        fs::remove(capture);
        Ops::SetUp();
    }
    // Writes a router's node the way tshark filters expect it. Six pairs and five colons are 17
    // characters, plus the terminator; an unknown router name makes at() throw.
    static std::string Node(const std::string& router)
    {
        char text[18];
        const auto& n = infos.at(router).node;
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", n[0], n[1], n[2], n[3], n[4], n[5]);
        return text;
    }
    // Closes the capture: the driver starts again without one.
    void Close()
    {
        // Has to run before tshark reads the file, so that the capture is finished. The driver is
        // started again because the simulator and fixture are still in use.
        IpxDriverShutdown();
        IpxDriverInit(4, 3, 0, 10, 5, 80);
    }
    // The fields of the packets the filter takes, one line each.
    std::string Fields(const std::string& filter, const std::string& fields)
    {
        // Fields are separated by tabs, and repeated values of one field within a packet are
        // joined by commas. The filter stands in single quotes, so it can't contain one itself.
        return ktwtest::RunCommand("tshark -n -r '" + capture + "' -Y '" + filter +
                                   "' -T fields -E separator=/t -E occurrence=a " + fields + " 2>/dev/null");
    }
};

TEST_F(Wire, APortResetIsOneSetRequestOfThePortsStateColumn)
{
    ML_ADDRESS a = Address("R2");
    DeviceStatusBlock b{};
    b.portCount = 3;
    b.ports[0].state = 2;
    ML_REQUEST r = Request(ML_REQ_SET, ATOM_PORT_STATUS, &a, nullptr, &b);
    ASSERT_EQ(MLRequest(&r), 0u);
    Close();
    std::string out = Fields("snmp.set_request_element", "-e ipx.dst.socket -e snmp.name -e snmp.value.int");
    // The whole output is compared, so a second set, even a repeat of the same one, would add a
    // line and fail.
    EXPECT_EQ(out, "0x900f\t" + E("E.1.12.1.1.3.3") + "\t2\n");
}

TEST_F(Wire, ASecondGenerationRestartIsTheDeviceCommandAndANativeOneIsCode19)
{
    ML_ADDRESS a = Address("R2");
    u32 mode = 4;
    ML_REQUEST r = Request(ML_REQ_SET, ATOM_OPMODE, &a, &mode, &mode);
    ASSERT_EQ(MLRequest(&r), 0u);
    ML_ADDRESS n = Address("RN");
    ML_REQUEST s = Request(ML_REQ_SET, ATOM_OPMODE, &n, &mode, &mode);
    ASSERT_EQ(MLRequest(&s), 0u);
    Close();
    std::string out = Fields("snmp.set_request_element", "-e snmp.name -e snmp.value.int");
    // One packet with five objects. Only two values appear since the field asked for lists
    // integers alone.
    EXPECT_EQ(out, E("E.2.1.2.6.0") + "," + E("E.2.1.2.7.0") + "," + E("E.2.1.2.9.0") + "," + E("E.2.1.2.8.0") +
                       "," + E("E.2.1.2.1.0") + "\t5,2\n");
    // The native command isn't SNMP, so it is looked up by socket and node, and its data is
    // printed in hex.
    std::string native = Fields("ipx.dst.socket == 0x829d && ipx.dst.node == " + Node("RN"), "-e ipx.dst.node -e data.data");
    EXPECT_NE(native.find("\t24\n"), std::string::npos) << native; // the mode read first
    // Hex 13 is 19, the code in the test's name.
    EXPECT_NE(native.find("\t13\n"), std::string::npos) << native; // then the restart
    // Both modes are put back after the restarts for the tests that follow; 68 is 0x44, the mode
    // the status read expects of R2.
    sim->Set("R2", R"({"state": {"mode": 68}})");
    sim->Set("RN", R"({"state": {"mode": 4}})");
}

// These reads are judged by their packets, so the callback only lets them go on.
u32 Quiet(u32, void*) { return 0; }

TEST_F(Wire, TheLogReadAndTheRouteWalkAreWellFormedSnmp)
{
    // Two log entries, which fixes the number of Gets counted below.
    sim->Set("RP", R"({"tables": {"log": {"count": 2}, "log_entries": [{"1": 1, "6": "Started"}, {"1": 2, "6": "Dial-in"}]}})");
    ML_ADDRESS a = Address("RP");
    ActivityRecord entry{};
    ML_REQUEST log = Request(ML_REQ_GET, ATOM_ACTIVITY_LOG, &a, &entry);
    log.recordCallback = Quiet;
    ASSERT_EQ(MLRequest(&log), ML_END_OF_LIST);
    ML_REQUEST routes = Request(ML_REQ_GET, ATOM_IP_ROUTES, &a, nullptr);
    routes.recordCallback = Quiet;
    ASSERT_EQ(MLRequest(&routes), 0u);
    Close();
    // every SNMP packet dissects whole, and each request has its response
    std::string verbose = ktwtest::RunCommand("tshark -n -r '" + capture + "' -Y snmp -V 2>&1");
    EXPECT_EQ(verbose.find("Malformed"), std::string::npos) << verbose;
    EXPECT_EQ(verbose.find("Expert Info (Error"), std::string::npos) << verbose;
    EXPECT_EQ(verbose.find("Expert Info (Warning"), std::string::npos) << verbose;
    // tshark prints one line for each packet that matches, so counting line ends counts packets.
    auto count = [&](const std::string& filter) {
        std::string out = Fields(filter, "-e frame.number");
        return std::count(out.begin(), out.end(), '\n');
    };
    // Get and GetNext requests share one kind of response, so their sum is compared. A lost reply
    // or a repeated request would upset the balance.
    EXPECT_EQ(count("snmp.get_request_element") + count("snmp.get_next_request_element"),
              count("snmp.get_response_element"));
    EXPECT_EQ(count("snmp.get_request_element"), 3); // the count, then one Get a row
    std::string names = Fields("snmp.get_request_element", "-e snmp.name");
    // Columns 1 and 2 of log row 2 stand side by side, so a row is fetched with one Get and not
    // column by column.
    EXPECT_NE(names.find(E("E.1.6.3.1.1.2") + "," + E("E.1.6.3.1.2.2")), std::string::npos) << names;
    std::string walked = Fields("snmp.get_next_request_element", "-e snmp.name");
    // The walk starts at instance 0, and the comma after it shows that more columns follow in the
    // same request.
    EXPECT_NE(walked.find("1.3.6.1.2.1.4.21.1.1.0,"), std::string::npos) << walked;
}

} // namespace
