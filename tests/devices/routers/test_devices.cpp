// The device objects: the application's register, the command table of each generation, and
// the logins, questions and requests of the device commands against simulated routers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/consoleapp.h"
#include "app/shared/mlrequest.h"
#include "app/shared/resources.h"
#include "devices/core/korvadevice.h"
#include "devices/routers/tidewelldevices.h"
#include "msglib/mlapi.h"
#include "msglib/ipxdrv.h"
#include "msglib/records.h"
#include "platform/ui/core/testdriver.h"
#include "platform/win/ticks.h"
#include "tests/sim/simproc.h"

namespace {

// Keeps the order of the trace log, so a test can compare the sequence of messages as well as
// their number. The match is on any substring, so a part that is too short would gather unrelated
// traces.
std::vector<std::string> TracesWith(const std::string& part)
{
    std::vector<std::string> out;
    for (const std::string& t : ktw::TraceLog())
        if (t.find(part) != std::string::npos)
            out.push_back(t);
    return out;
}

// Prints the address with %p, so that an expected trace can be put together as text and compared
// with the logged line character by character.
std::string Ptr(const void* p)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

TEST(DeviceRegister, DevicesRegisterAndLeftBehindOnesGoWithTheProgram)
{
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    ktw::ClearTraceLog();
    // The application has to exist before the devices, because constructing a device is what puts
    // it into the register: nothing here calls AddDevice first. The devices are plain pointers
    // since the application destroys those still registered, and a second owner would delete them
    // twice.
    auto app = std::make_unique<CKTWApp>();
    auto* first = new CKorvaDevice(nullptr, "FIRST");
    auto* second = new CKorvaDevice(nullptr, "SECOND");
    auto* gone = new CKorvaDevice(nullptr, "GONE");
    EXPECT_TRUE(app->IsDeviceRegistered(first));
    // The destructor takes the device out of the register, so the application will not try to
    // destroy it again later.
    delete gone;
    EXPECT_FALSE(app->IsDeviceRegistered(gone));
    app->RemoveDevice(first); // twice out of the register: only a trace
    app->RemoveDevice(first);
    // Adding the device again puts it behind the second one. The register goes from first, second
    // to second, first, which is why the first device is the first to be destroyed below.
    app->AddDevice(first);
    // Exactly one trace: the first removal found the device and stayed silent, and only the second
    // one complained.
    EXPECT_EQ(TracesWith("unable to find"), std::vector<std::string>{"unable to find device " + Ptr(first) + "!\n"});
    ktw::ClearTraceLog();
    app.reset();
    // The most recently registered first.
    EXPECT_EQ(TracesWith("left behind"),
              (std::vector<std::string>{"CKTWApp - destroying left behind Korva device " + Ptr(first) + "\n",
                                        "CKTWApp - destroying left behind Korva device " + Ptr(second) + "\n"}));
    // The traces alone would not show that the objects were deleted; the count of live devices
    // does.
    EXPECT_EQ(CKorvaDevice::LiveCount(), 0u);
}

TEST(DeviceCommands, EachGenerationAllowsItsCommands)
{
    // A zeroed address is enough, as the state of the device is handed to IsCommandAllowed as an
    // argument and no router is asked.
    ML_ADDRESS address{};
    CKorvaDevice base(nullptr, "BASE", &address, 1);
    CTidewell2Device second(nullptr, "SECOND", &address, 1);
    // These are separate bits, so up | dl is 9 and stands for a mixture of both states.
    const std::uint16_t up = 1, down = 4, dl = 8;
    struct {
        UINT id;
        // The two values are judged separately. Command 32780 is allowed with status 1 and
        // statuses 1 but refused with status 1 and statuses 9, while 32782 is allowed with status
        // 8 and statuses 9.
        std::uint16_t status, statuses;
        bool base, second;
    } cases[] = {
        {32774, up, up, true, true},      {32774, dl, dl, false, false},   {32792, up, up, true, true},
        {32779, up, up, false, true},     {32779, dl, dl, false, false},   {32793, up, up, false, true},
        {32797, up, up, false, true},     {32787, dl, dl, false, false},   {32795, up, up, true, true},
        {32780, up, up, true, true},      {32780, dl, dl, true, true},     {32780, down, down, false, false},
        {32780, up, up | dl, false, false}, {32798, dl, up | dl, false, false}, {32782, dl, up | dl, true, true},
        {32782, down, down, false, false}, {32775, up, up, false, false},  {32790, up, up, false, false},
    };
    // Several rows share a command id, so the scoped trace gives the id and the failure text adds
    // the status. Comparing with FALSE turns the BOOL into a bool, so that a nonzero result other
    // than 1 still counts as allowed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(base.IsCommandAllowed(c.id, c.status, c.statuses) != FALSE, c.base) << c.status;
        EXPECT_EQ(second.IsCommandAllowed(c.id, c.status, c.statuses) != FALSE, c.second) << c.status;
    }
    // The value holds every bit of the base device's 109, which is 0x6D, and adds 0x100 and 0x02.
    // The plus device's 0x177 is no superset of either: against 0x16F it gains 0x10 and lacks
    // 0x08.
    EXPECT_EQ(second.GetCapabilities(), 0x16Fu);
    EXPECT_EQ(second.GetTableFlags(), 0x6u);
    EXPECT_TRUE(second.SupportsDialOut());
    EXPECT_EQ(CTidewellPlusDevice(nullptr, "P", &address, 2).GetCapabilities(), 0x177u);
    EXPECT_EQ(base.GetCapabilities(), 109u);
}

TEST(DeviceCommands, PasswordsDigestWithoutCaseAndBlanksClearThem)
{
    CKorvaDevice d(nullptr, "D");
    d.SetPassword("Secret");
    // Copies the sixteen bytes, because the getter returns a pointer and the next SetPassword must
    // not be able to change the value kept for comparison.
    std::vector<std::uint8_t> mixed(d.GetPasswordDigest(), d.GetPasswordDigest() + 16);
    // Only the digest ignores case; the text is kept as it was typed.
    EXPECT_STREQ(d.GetPassword(), "Secret");
    d.SetPassword("secret");
    EXPECT_EQ(std::vector<std::uint8_t>(d.GetPasswordDigest(), d.GetPasswordDigest() + 16), mixed);
    // The cast gives the null the same type as the two strings, without which the element type of
    // the braced list could not be deduced. All three inputs must leave sixteen zero bytes and an
    // empty text.
    for (const char* cleared : {"", "two words", static_cast<const char*>(nullptr)}) {
        d.SetPassword(cleared);
        EXPECT_EQ(std::vector<std::uint8_t>(d.GetPasswordDigest(), d.GetPasswordDigest() + 16),
                  std::vector<std::uint8_t>(16, 0));
        EXPECT_STREQ(d.GetPassword(), "");
    }
}

// Device objects against simulated routers on the loopback segment.
class Devices : public ::testing::Test {
protected:
    // One simulator serves the whole suite, so what a test does to a router stays visible to later
    // tests. That is why tests clear a router's record before they judge its traffic.
    static void SetUpTestSuite()
    {
        ktw::sim::SimOptions o;
        o.routers = {
            R"({"name": "R2", "type": "K490-002", "sap_interval": 0})",
            R"({"name": "LOCKED", "type": "K490-002", "sap_interval": 0, "users": {"root": "secret"}})",
            R"({"name": "BUSY", "type": "K490-012", "sap_interval": 0, "profile": {"ports": [
                 {"name": "Port 1", "state": 4, "user": "bob"}, {"name": "Port 2", "state": 3, "user": ""},
                 {"name": "Port 3", "state": 5, "user": "carol"}]}})",
            R"({"name": "ADMIN", "type": "0x01CC", "sap_interval": 0, "admin_password": "Secret"})",
            R"({"name": "OPEN", "type": "0x01CC", "sap_interval": 0})",
        };
        sim = new ktw::sim::SimProcess(o);
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    // The segment port is put into the environment before the driver starts, and the driver starts
    // before the message library on top of it. A failed start is reported but does not stop the
    // constructor, so the test body still runs.
    Devices() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        ktw::ClearTestClock(); // the exchanges run in real time against the routers
        LoadConsoleResources();
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
        EXPECT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        EXPECT_EQ(MLInit(4), 0u);
    }
    // Takes things down in the reverse order of the constructor: the message library, then the
    // driver, then the environment variable.
    ~Devices() override
    {
        MLShutdown();
        IpxDriverShutdown();
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
    }
    // Looks the router up in the simulator's list by name. An unknown name is recorded as a
    // failure and yields a zeroed address, because the fatal assertions of gtest cannot be used in
    // a function that returns a value.
    static ML_ADDRESS Address(const std::string& name)
    {
        for (const auto& r : sim->StartRouters()) {
            if (r.name != name)
                continue;
            // The fields are set by position, so this line depends on their order in ML_ADDRESS.
            // The empty braces zero the network and the node, which the copies below fill with 4
            // and 6 bytes.
            ML_ADDRESS a{4, {}, {}, r.socket, nullptr, 0, r.serverType};
            std::memcpy(a.network, r.network.data(), 4);
            std::memcpy(a.node, r.node.data(), 6);
            return a;
        }
        ADD_FAILURE() << name;
        return {};
    }
    // Passes a pointer to a local address that is gone once this returns, so a device class used
    // here must not hold on to the pointer itself. The medium is 1.
    template <class T> std::unique_ptr<T> Make(const std::string& name)
    {
        ML_ADDRESS a = Address(name);
        return std::make_unique<T>(nullptr, name.c_str(), &a, 1);
    }
    static inline ktw::sim::SimProcess* sim = nullptr;
    ktw::TestDriver driver;
};

TEST_F(Devices, SecondGenerationLogsInWithTheCallersPasswordAfterARefusal)
{
    char password[17] = {};
    EXPECT_TRUE(Make<CTidewell2Device>("R2")->Authenticate("root", password, TRUE));
    auto locked = Make<CTidewell2Device>("LOCKED");
    EXPECT_FALSE(locked->Authenticate("root", password, TRUE)); // refused twice: no message
    std::strcpy(password, "secret");
    EXPECT_TRUE(locked->Authenticate("root", password, TRUE));
    // The download modes need no login: no request at all.
    ML_ADDRESS boot = Address("LOCKED");
    boot.socket = 0x829E;
    CTidewell2Device booting(nullptr, "LOCKED", &boot, 1);
    // The refused and accepted logins above have already left entries for this router. Without
    // clearing them the empty record below would prove nothing.
    sim->ClearRecord("LOCKED");
    std::memset(password, 0, sizeof password);
    EXPECT_TRUE(booting.Authenticate("root", password, FALSE));
    EXPECT_TRUE(sim->Record("LOCKED").empty());
}

// The router holds "Secret" and the caller offers "SECRET", which passes because the digest
// ignores case. The router without a password then accepts the very text that was refused just
// before.
TEST_F(Devices, DigestLoginComparesTheAdministratorPassword)
{
    char password[17] = "SECRET";
    EXPECT_TRUE(Make<CKorvaDevice>("ADMIN")->Authenticate("root", password, TRUE));
    std::strcpy(password, "wrong");
    EXPECT_FALSE(Make<CKorvaDevice>("ADMIN")->Authenticate("root", password, TRUE));
    EXPECT_TRUE(Make<CKorvaDevice>("OPEN")->Authenticate("root", password, TRUE)); // no password set
}

// The ports of BUSY have the states 4, 3 and 5. With -1 all are looked at, 4 and 5 count, and the
// name is that of the first port in use. A port number counts from 1: 3 gives carol, 2 has state 3
// and gives none, and 9 does not exist and gives none as well.
TEST_F(Devices, ConnectedUsersAreCountedFromThePortStatus)
{
    auto busy = Make<CTidewellPlusDevice>("BUSY");
    char user[33] = {};
    EXPECT_EQ(busy->CountConnectedUsers(user, -1), 2); // states above 3 are in use
    EXPECT_STREQ(user, "bob");
    EXPECT_EQ(busy->CountConnectedUsers(user, 3), 1);
    EXPECT_STREQ(user, "carol");
    EXPECT_EQ(busy->CountConnectedUsers(user, 2), 0);
    EXPECT_EQ(busy->CountConnectedUsers(user, 9), 0);
    // The base device knows no port-status record.
    EXPECT_EQ(Make<CKorvaDevice>("OPEN")->CountConnectedUsers(user, -1), 0);
}

TEST_F(Devices, QuestionsDeclinedTouchNoDevice)
{
    auto busy = Make<CTidewellPlusDevice>("BUSY");
    sim->ClearRecord("BUSY");
    // The expected box and its answer are set up before the call, because the call itself raises
    // the box. The 2 comes from the router's port states 4 and 5.
    driver.ExpectBox("There are 2 users currently connected to the device BUSY.  Restarting the device will "
                     "disconnect these users.\n\nDo you really want to restart the device BUSY?",
                     IDCANCEL);
    EXPECT_EQ(busy->Restart(TRUE, FALSE), 2u);
    driver.ExpectBox("Do you really want to clear the configuration in device BUSY?", IDCANCEL);
    EXPECT_EQ(busy->ClearConfiguration(TRUE, FALSE), ML_ERR_CANCELLED);
    // The second argument changes the wording from the one named device to the selected devices.
    driver.ExpectBox("Do you really want to clear the activity log in the selected devices?", IDCANCEL);
    EXPECT_EQ(busy->ClearActivityLog(TRUE, TRUE), ML_ERR_CANCELLED);
    driver.ExpectBox("Do you really want to clear the user list in device BUSY?", IDCANCEL);
    EXPECT_EQ(busy->ClearUserList(TRUE, FALSE), 2u);
    // The port status was read for the restart question; nothing was set.
    auto record = sim->Record("BUSY", "snmp");
    // An empty record would let the loop below pass without checking anything.
    EXPECT_FALSE(record.empty());
    for (const auto& e : record)
        EXPECT_NE(e.field("pdu"), "set");
}

TEST_F(Devices, ClockIsSetAndTheRouterRestarts)
{
    auto r2 = Make<CTidewell2Device>("R2");
    // The offset is stored beside the time and does not shift it: the read below expects 1000000,
    // not 996400.
    EXPECT_EQ(r2->SetDateTime(1000000, -3600), 0u);
    DeviceTimeRecord t{};
    ML_ADDRESS a = Address("R2");
    // The request takes its buffers as integers, hence the casts. The same record is given for
    // both.
    EXPECT_EQ(PerformDeviceRequest(ML_REQ_GET, ATOM_DATE_TIME, &a, r2->GetCredentials(),
                                   reinterpret_cast<std::uintptr_t>(&t), reinterpret_cast<std::uintptr_t>(&t), 0),
              0u);
    // The router's clock runs on between the set and the read, so a few seconds of difference are
    // accepted.
    EXPECT_NEAR(static_cast<double>(t.deviceTime), 1000000.0, 5.0);
    EXPECT_EQ(t.gmtOffset, -3600);
    // No question without the ask flag: the operating mode is set.
    sim->ClearRecord("R2");
    EXPECT_EQ(r2->Restart(FALSE, FALSE), 0u);
    // Counts only received set requests, so neither a read nor a packet in the other direction is
    // taken for a restart. The record was cleared after the clock was set, which keeps that
    // request out of the count.
    int sets = 0;
    for (const auto& e : sim->Record("R2", "snmp"))
        sets += e.direction == "rx" && e.field("pdu") == "set";
    EXPECT_EQ(sets, 1);
}

} // namespace
