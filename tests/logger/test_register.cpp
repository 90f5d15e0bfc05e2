// Registration on simulated routers: the two login methods, the password prompt, the three
// sets and what the routers saw of them.
#include "logger_fixture.h"

#include "msglib/mlconstants.h"
#include "msglib/password.h"
#include "tests/run_command.h"

using namespace loggertest;

namespace {

// The object names checked below are suffixes to this root.
const std::string kEnt = "1.3.6.1.4.1." + std::to_string(ML_ENTERPRISE_NUMBER);

// The community of a recorded request.
std::vector<std::uint8_t> Community(const std::vector<std::uint8_t>& m)
{
    // Index 0 is the tag of the outer sequence, so the walk starts at its length.
    std::size_t i = 1;
    // A length up to 127 takes one byte, 0x81 is followed by one more byte and 0x82 by two. With
    // 30 82 xx xx 02 01 00 04 05, i goes from 1 to 4, then to 7 past the version; the length 5 is
    // at index 8 and the community starts at 9.
    i += m[i] == 0x81 ? 2 : m[i] == 0x82 ? 3 : 1;
    i += 3; // version
    // The community's length is read as a single byte, so this holds for communities of up to 127
    // bytes.
    std::size_t n = m[i + 1];
    return std::vector<std::uint8_t>(m.begin() + static_cast<long>(i) + 2, m.begin() + static_cast<long>(i + 2 + n));
}

// The bindings of a recorded request, decoded by the codec.
struct Binding {
    std::string oid;
    u8 type;
    std::vector<std::uint8_t> value;
};
std::vector<Binding> Bindings(const std::vector<std::uint8_t>& m)
{
    // The context starts zeroed, so the list can be freed at the end even when parsing fails. A
    // message that does not parse gives an empty vector, which callers must check for before
    // indexing.
    SNMP_CONTEXT ctx{};
    std::vector<Binding> out;
    if (SnmpParseMessage(&ctx, m.data(), static_cast<u16>(m.size())) == 0) {
        for (SNMP_VARBIND* v = ctx.varBinds; v; v = v->next) {
            std::string oid;
            for (u16 k = 0; k < v->oidLength; ++k) {
                oid += (k ? "." : "") + std::to_string(v->oid[k]);
            }
            const auto* p = static_cast<const std::uint8_t*>(v->value);
            // The value is copied because the bindings are freed below. A null value pointer gives
            // an empty vector whatever length is stated.
            out.push_back({oid, v->valueType, std::vector<std::uint8_t>(p, p + (p ? v->valueLength : 0))});
        }
    }
    SnmpFreeVarBinds(&ctx);
    return out;
}

// The bytes are in the machine's own order, as the codec leaves a decoded integer; on a
// little-endian machine 8 becomes 08 00 00 00.
std::vector<std::uint8_t> Int(u32 v)
{
    std::vector<std::uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// The socket a router announces decides how the logger logs in. Those on 0x4000 are asked with a
// fixed community or a prompted password, those on the default socket with packed credentials, and
// X9 on 0x9000 has no login method. The simulator is shared by the whole suite, so a router can
// still hold a registration made by an earlier test.
class Registration : public LoggerSimTest {
protected:
    static void SetUpTestSuite()
    {
        StartSim({
            R"({"name": "C1", "type": "K490-002", "sap_interval": 0})",
            R"({"name": "D0", "type": "K490-002", "sap_interval": 0, "socket": "0x4000", "communities": {"~~~~~~": "write"}})",
            R"({"name": "D1", "type": "K490-002", "sap_interval": 0, "socket": "0x4000", "communities": {"~~~~~~": "write"}, "admin_password": "secret"})",
            R"({"name": "D2", "type": "K490-002", "sap_interval": 0, "socket": "0x4000", "communities": {"~~~~~~": "write"}, "admin_password": "secret"})",
            R"({"name": "F16", "type": "K490-012", "sap_interval": 0, "users": {"root": "tide"}})",
            R"({"name": "X9", "type": "K490-001", "sap_interval": 0, "socket": "0x9000"})",
            R"({"name": "Q1", "type": "K490-001", "sap_interval": 0})",
        });
    }
    void SetUp() override
    {
        WriteIni("");
        capture = config.File("logger.pcap");
        setenv("KTW_IPX_CAPTURE", capture.c_str(), 1);
        ASSERT_TRUE(Start());
        unsetenv("KTW_IPX_CAPTURE");
        RealTimeClock::Install(10); // the waits of silent devices pass ten times faster
        for (const char* r : {"C1", "D0", "D1", "D2", "F16", "X9", "Q1"}) {
            // Faults and records would otherwise carry over from the test before. Clearing them
            // after Start() also keeps anything sent during the start out of the counts.
            Sim().ClearFaults(r);
            Sim().ClearRecord(r);
        }
        ktw::ResetMessageBeeps();
    }
    // Confirm() leaves its entry in the table for the caller to look at, so it is released here.
    void TearDown() override { EmptyDeviceTable(); }
    std::string capture;

    // One device newly selected (or unselected) as the dialog leaves it, then confirmed.
    // announced: the name in its SAP entry, when it is not the router's own.
    DeviceEntry& Confirm(const std::string& name, bool select, const std::string& announced = "")
    {
        // Emptying the table also ends the entry returned by the previous call, so a reference
        // from Confirm() is good only until the next one.
        EmptyDeviceTable();
        const auto& r = Router(name);
        auto* e = new DeviceEntry{};
        e->name = announced.empty() ? name : announced;
        e->serverType = r.serverType;
        // The twelve bytes are four of network, six of node and two of socket with the high byte
        // first: 0x4000 is stored as 40 00.
        std::memcpy(e->address, r.network.data(), 4);
        std::memcpy(e->address + 4, r.node.data(), 6);
        e->address[10] = static_cast<BYTE>(r.socket >> 8);
        e->address[11] = static_cast<BYTE>(r.socket);
        // The two flags are opposites, since only a device whose selection changed is registered
        // or unregistered. After a failure ApplyDeviceSelection puts selectedNow back, which is
        // what the tests look at.
        e->selectedBefore = select ? 0 : 1;
        e->selectedNow = select ? 1 : 0;
        DeviceTable.entries[0] = e;
        DeviceTable.count = 1;
        ApplyDeviceSelection(g_logger.mainWindow);
        return *e;
    }
    std::vector<ktw::sim::RecordEntry> Requests(const std::string& router, const std::string& pdu = "")
    {
        std::vector<ktw::sim::RecordEntry> out;
        for (auto& e : Sim().Record(router, "snmp")) {
            // Only what the router received counts, and a repeated request is a separate entry, so
            // the size also tells the number of tries.
            if (e.direction == "rx" && (pdu.empty() || e.field("pdu") == pdu)) {
                out.push_back(e);
            }
        }
        return out;
    }
    // This asks the simulator directly, not through the logger, and so shows what the router
    // really stored. An unregistered router answers with an empty octet string.
    std::string Destination(const std::string& router) { return Sim().Get(router, kEnt + ".4.4.2.0"); }
    std::string Station() const { return "octets hex:" + Hex(g_logger.stationAddress, 12); }
    // Answers the password prompt: the text typed, or Cancel for an empty one.
    void AnswerPrompt(const std::string& device, const std::string& password)
    {
        // The strings are captured by value because the step runs later, when the prompt opens,
        // and the arguments may be gone by then.
        driver.Then([this, device, password] {
            char text[128];
            GetDlgItemText(driver.Active(), IDC_PASSWORDTEXT, text, sizeof text);
            EXPECT_EQ(std::string(text), "Administrator password for \"" + device + "\":");
            if (password.empty()) {
                driver.Click(IDCANCEL);
            } else {
                driver.SetText(IDC_PASSWORD, password);
                driver.Click(IDOK);
            }
        });
    }
};

TEST_F(Registration, DialogRegistersAndUnregistersACredentialRouter)
{
    RealTimeClock::Install(3);
    driver.Then([&] {
        HWND dlg = driver.Active();
        // The rows are taken unsorted, since their positions are used to select one.
        std::vector<std::string> rows = ktwtest::ListRows(GetDlgItem(dlg, IDC_NOTSELECTED));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].rfind("C1\t", 0) == 0) {
                driver.SelectRow(IDC_NOTSELECTED, static_cast<int>(i));
            }
        }
        driver.Click(IDC_ADD);
        driver.Click(IDOK);
    });
    driver.Command(g_logger.mainWindow, IDM_SELECTDEVICES);
    auto rx = Requests("C1");
    // One login request comes first, then the three sets in a fixed order.
    ASSERT_EQ(rx.size(), 4u);
    EXPECT_EQ(rx[0].field("pdu"), "get");
    EXPECT_EQ(rx[0].field("oids"), kEnt + ".1.7.1.0");
    char user[49], password[17];
    // On this login the community is a packed block of user and password and not readable text, so
    // it is unpacked before it is compared; 0 means success.
    std::vector<std::uint8_t> block = Community(rx[0].data());
    ASSERT_EQ(block.size(), 69u);
    ASSERT_EQ(MLUnpackCredentials(block.data(), user, sizeof user, password, sizeof password), 0u);
    EXPECT_STREQ(user, "root");
    EXPECT_STREQ(password, "");
    // The third value is only a placeholder: the address is checked by its length and by its last
    // two bytes, which are the socket 0x9010 where the traps arrive.
    const std::vector<std::vector<std::uint8_t>> values = {Int(8), Int(3), {}};
    const char* oids[] = {".1.6.2.0", ".4.4.1.0", ".4.4.2.0"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rx[1 + i].field("pdu"), "set");
        auto b = Bindings(rx[1 + i].data());
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].oid, kEnt + oids[i]);
        if (i < 2) {
            EXPECT_EQ(b[0].type, SNMP_INTEGER);
            EXPECT_EQ(b[0].value, values[i]);
        } else {
            EXPECT_EQ(b[0].type, SNMP_OCTET_STRING);
            ASSERT_EQ(b[0].value.size(), 12u);
            EXPECT_EQ(b[0].value[10], 0x90);
            EXPECT_EQ(b[0].value[11], 0x10);
        }
    }
    EXPECT_EQ(Destination("C1"), Station());
    EXPECT_EQ(Ini(), "[Logged Devices]\r\n" + NodeKey(Router("C1")) + "=C1\r\n");
    // The registered router's own trap reaches the list under its name.
    Sim().Command("trap C1 {}");
    ASSERT_EQ(PumpUntilLines(1), 1);
    EXPECT_EQ(Line(0), "11/14/23\t10:13 PM\tC1\tERROR\tPort 1 connected");

    // Unselected again: 1, 1 and an empty address; the key goes.
    Sim().ClearRecord("C1");
    driver.Then([&] {
        driver.SelectRow(IDC_SELECTED, 0);
        driver.Click(IDC_REMOVE);
        driver.Click(IDOK);
    });
    driver.Command(g_logger.mainWindow, IDM_SELECTDEVICES);
    // Unregistering also logs in first, so only the sets are counted.
    rx = Requests("C1", "set");
    ASSERT_EQ(rx.size(), 3u);
    EXPECT_EQ(Bindings(rx[0].data())[0].value, Int(1));
    EXPECT_EQ(Bindings(rx[1].data())[0].value, Int(1));
    EXPECT_TRUE(Bindings(rx[2].data())[0].value.empty());
    EXPECT_EQ(Destination("C1"), "octets hex:");
    EXPECT_EQ(Ini().find("C1"), std::string::npos);

    // tshark dissects the logger's side: requests to the agent's socket, the trap on 0x9010.
    DestroyWindow(g_logger.mainWindow);
    const std::string out = ktwtest::RunCommand("tshark -r " + capture +
                                                " -Y snmp -T fields -e ipx.dst.socket -e snmp.data -e snmp.name 2>/dev/null");
    // A match on the whole tab-separated line proves that socket, request type and object name
    // belong to one packet.
    EXPECT_NE(out.find("0x900f\t0\t" + kEnt + ".1.7.1.0"), std::string::npos) << out;          // get
    EXPECT_NE(out.find("0x900f\t3\t" + kEnt + ".4.4.2.0"), std::string::npos) << out;          // set
    EXPECT_NE(out.find("0x9010\t4\t" + kEnt + ".4.6.1.1.1"), std::string::npos) << out;        // trap
}

TEST_F(Registration, DigestRoutersTakeNoPasswordOrTheLowerCasedOneInAnyCase)
{
    EXPECT_TRUE(Confirm("D0", true).selectedNow);
    EXPECT_EQ(Destination("D0"), Station());
    auto gets = Requests("D0", "get");
    // A router without a password lets the logger in on the first request, so there is one get and
    // no prompt.
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].field("oids"), kEnt + ".1.5.3.0");
    auto c = Community(gets[0].data());
    EXPECT_EQ(std::string(c.begin(), c.end()), "~~~~~~");

    // The typed password mixes upper and lower case while the router holds the lower-cased one; it
    // must still be accepted.
    AnswerPrompt("D1", "SeCrEt");
    EXPECT_TRUE(Confirm("D1", true).selectedNow);
    // No action left over proves that the prompt really appeared and took the queued answer.
    EXPECT_EQ(driver.PendingActions(), 0u);
    EXPECT_EQ(Destination("D1"), Station());
}

TEST_F(Registration, ThreeWrongPasswordsOrCancelsLeaveTheDeviceAsItWas)
{
    struct Case {
        const char* router;
        const char* answer; // "" cancels
    };
    // D2 stands here and not D1, because other tests register D1 on the same simulator and this
    // one expects an empty destination.
    const Case cases[] = {{"D2", "wrong"}, {"F16", ""}, {"X9", ""}};
    for (const Case& c : cases) {
        ktw::ResetMessageBeeps();
        // Cancelling uses up a try just as a wrong password does, so three answers are queued in
        // either case, and each failed one beeps.
        for (int i = 0; i < 3; ++i) {
            AnswerPrompt(c.router, c.answer);
        }
        EXPECT_FALSE(Confirm(c.router, true).selectedNow) << c.router;
        EXPECT_EQ(driver.PendingActions(), 0u) << c.router;
        EXPECT_EQ(ktw::MessageBeepCount(), 3u) << c.router;
        EXPECT_TRUE(Requests(c.router, "set").empty()) << c.router;
        EXPECT_EQ(Destination(c.router), "octets hex:") << c.router;
    }
    EXPECT_TRUE(Requests("X9").empty()); // no login method: only the prompt
    // F16 was asked as root with an empty password, refused (16), then prompted.
    EXPECT_EQ(Requests("F16", "get").size(), 2u);
}

TEST_F(Registration, SilenceAndErrorStatusTwoAreNoAnswerAndSixteenIsARefusal)
{
    struct Case {
        std::string fault;
        std::size_t gets;
        bool box;
    };
    // Silence and status 2 are handled alike: the request is sent three times, then a box reports
    // the failure and no password is asked for. Status 16 is an answer, so the logger prompts
    // instead and shows no box.
    const Case cases[] = {
        {R"({"kind": "silence", "service": "snmp"})", 3, true},
        {R"({"kind": "error_status", "service": "snmp", "status": 2})", 3, true},
        {R"({"kind": "error_status", "service": "snmp", "status": 16})", 2, false},
    };
    for (const Case& c : cases) {
        // The old fault is removed first, or it would still act alongside the next one.
        Sim().ClearFaults("Q1");
        Sim().ClearRecord("Q1");
        Sim().Fault("Q1", c.fault);
        if (c.box) {
            driver.ExpectBox("Unable to communicate with Q1.", IDOK, "Error");
        } else {
            for (int i = 0; i < 3; ++i) {
                AnswerPrompt("Q1", "");
            }
        }
        EXPECT_FALSE(Confirm("Q1", true).selectedNow) << c.fault;
        EXPECT_EQ(Requests("Q1", "get").size(), c.gets) << c.fault;
        // Each row prepares either a box or three prompts. Both queues must be empty afterwards,
        // so the expected way was taken in full.
        EXPECT_EQ(driver.PendingExpectations(), 0u);
        EXPECT_EQ(driver.PendingActions(), 0u);
    }
}

TEST_F(Registration, AFailedSetKeepsTheDeviceOutAndAFailedUnregistrationKeepsItIn)
{
    // The fault is limited to sets, so the login still succeeds and the failure falls in the
    // registration itself.
    Sim().Fault("Q1", R"({"kind": "silence", "service": "snmp", "pdu": "set"})");
    driver.ExpectBox("Unable to communicate with Q1.", IDOK, "Error");
    EXPECT_FALSE(Confirm("Q1", true).selectedNow);
    EXPECT_EQ(Requests("Q1", "set").size(), 3u); // the first set, three times; the others not sent
    Sim().ClearFaults("Q1");
    // A refusal with status 16 leads to a password prompt during login, but on a set it is
    // reported as a failed communication.
    Sim().Fault("Q1", R"({"kind": "error_status", "service": "snmp", "pdu": "set", "status": 16})");
    driver.ExpectBox("Unable to communicate with Q1.", IDOK, "Error");
    // The device stays selected, because the router may still be sending its traps here.
    EXPECT_TRUE(Confirm("Q1", false).selectedNow);
}

TEST_F(Registration, AnAnnouncedNameIsShownWithMarksAndKeptSoInTheSection)
{
    // A tab and a line break in the name: the prompt shows marks, and the section keeps the
    // shown form (the line break could not stand in it, and the device would not be kept).
    AnswerPrompt("D1?NAME?", "secret");
    EXPECT_TRUE(Confirm("D1", true, "D1\tNAME\r").selectedNow);
    EXPECT_EQ(Destination("D1"), Station());
    // Confirm() leaves the device in the table, and the section is written from there.
    SaveLoggedDevices();
    EXPECT_EQ(Ini(), "[Logged Devices]\r\n" + NodeKey(Router("D1")) + "=D1?NAME?\r\n");
    // No answer: the message names the device with marks too.
    Sim().Fault("Q1", R"({"kind": "silence", "service": "snmp"})");
    driver.ExpectBox("Unable to communicate with Q1??OK.", IDOK, "Error");
    // The escape and the line feed are replaced one for one, which gives the two marks in the
    // message.
    EXPECT_FALSE(Confirm("Q1", true, "Q1\x1b\nOK").selectedNow);
    EXPECT_EQ(driver.PendingExpectations(), 0u);
}

} // namespace

