// Discovery against the router simulator over the IPX layer on loopback: the routers of
// sim/routers.json plus routers on network 0000000A, their rows, the network rows, status
// changes, a reload, and the queries on the wire as tshark dissects them.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "fixture.h"
#include "platform/ipx/ipx.h"
#include "platform/win/ticks.h"
#include "tests/run_command.h"
#include "tests/sim/simproc.h"
#include "tests/support/wait.h"

using namespace dltest;
namespace fs = std::filesystem;

namespace {

// The routers of sim/routers.json, with the periodic advertisements they have there.
std::vector<std::string> ShippedRouters()
{
    std::ifstream in(std::string(KTW_SOURCE_DIR) + "/sim/routers.json");
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        auto a = line.find('{');
        auto b = line.rfind('}');
        if (a != std::string::npos && b != std::string::npos && line.find("\"name\"") != std::string::npos)
            out.push_back(line.substr(a, b - a + 1));
    }
    return out;
}

// Discovery listens in real time, as the console does: the queries' listening phases are the
// routers' time to answer. (Time-outs and ageing are tested with the test clock elsewhere.)

class Discovery : public WindowTest {
protected:
    void SetUp() override
    {
        dir = fs::path(KTW_BINARY_DIR) / "devicelist-discovery" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        fs::remove(dir / "console.pcap");
        ktw::sim::SimOptions o;
        o.routers = Routers();
        sim = std::make_unique<ktw::sim::SimProcess>(o);
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim->SegmentPort()).c_str(), 1);
        ::setenv("KTW_IPX_CAPTURE", (dir / "console.pcap").string().c_str(), 1);
        ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
        ktw::ClearTestClock();
        typeBox = ListBox(1);
        netBox = ListBox(2, 0);
        devBox = ListBox(3);
        types = std::make_unique<CDeviceTypeList>(typeBox, Fixture("devices.ini").c_str());
        types->SetState(TYPES_ALL); // "All Device Types": LEGACY is shown too
        nets = std::make_unique<CNetworkList>(netBox, 0, 15, TRUE, 0, 5);
        nets->SetAllNetworks(TRUE); // the view's "all networks" filter
        devices = std::make_unique<CDeviceElementList>(devBox, 15, types.get(), nets.get(), RefreshAtStart(), 2, 0, 0,
                                                       5, 5);
    }
    // The routers of sim/routers.json and two on network 0000000A.
    virtual std::vector<std::string> Routers() const
    {
        std::vector<std::string> r = ShippedRouters();
        EXPECT_EQ(r.size(), 4u);
        r.push_back(R"({"name": "FAR-1", "type": "K490-011", "network": "0000000A", "sap_interval": 0})");
        r.push_back(R"({"name": "FAR-2", "type": "K490-012", "network": "0000000A", "sap_interval": 0})");
        return r;
    }
    // Whether the device list queries as it is made (as the view's does).
    virtual BOOL RefreshAtStart() const { return TRUE; }
    void TearDown() override
    {
        devices.reset();
        nets.reset();
        types.reset();
        IpxDriverShutdown();
        ::unsetenv("KTW_IPX_CAPTURE");
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
        sim->Stop();
    }
    // Services the network until pred holds (the routers answer in their own time).
    template <class Pred> bool Until(Pred pred, std::chrono::seconds limit = std::chrono::seconds(15))
    {
        return ktwtest::WaitUntil(pred, limit, [this] {
            IPXRelinquishControl();
            devices->Poll(5);
            nets->Poll(30);
        });
    }
    std::string RowOf(const std::string& name)
    {
        for (const std::string& r : Rows(devBox))
            if (r.rfind(name + "\t", 0) == 0)
                return r;
        return {};
    }
    static std::string Hex(const std::array<std::uint8_t, 4>& n)
    {
        char b[9];
        std::snprintf(b, sizeof b, "%02X%02X%02X%02X", n[0], n[1], n[2], n[3]);
        return b;
    }
    static std::string Hex(const std::array<std::uint8_t, 6>& n)
    {
        char b[13];
        std::snprintf(b, sizeof b, "%02X%02X%02X%02X%02X%02X", n[0], n[1], n[2], n[3], n[4], n[5]);
        return b;
    }

    fs::path dir;
    std::unique_ptr<ktw::sim::SimProcess> sim;
    HWND typeBox = nullptr, netBox = nullptr, devBox = nullptr;
    std::unique_ptr<CDeviceTypeList> types;
    std::unique_ptr<CNetworkList> nets;
    std::unique_ptr<CDeviceElementList> devices;
};

TEST_F(Discovery, RoutersAndNetworksFillTheLists)
{
    ASSERT_TRUE(Until([&] { return Rows(devBox).size() == 6 && Rows(netBox).size() == 2; }))
        << GetTickCount() << " " << devices->Count() << ::testing::PrintToString(Rows(devBox)) << ::testing::PrintToString(Rows(netBox));
    EXPECT_EQ(devices->LastResult(), 0u);
    const auto& head = sim->StartRouters()[0];
    EXPECT_EQ(RowOf("HEADOFFICE"), "HEADOFFICE\tK490-002\tUp\t" + Hex(head.network) + "\t" + Hex(head.node) + "\t4001");
    EXPECT_EQ(RowOf("LEGACY").substr(0, 20), "LEGACY\tFirstGen\tUp\t0");
    EXPECT_EQ(RowOf("FAR-1").substr(0, 27), "FAR-1\tK490-011\tUp\t0000000A\t");
    EXPECT_EQ(Rows(netBox), (std::vector<std::string>{"00000001\t 0\t    1", "0000000A\t 1\t    2"}));
    EXPECT_EQ(nets->LocalNetwork(), SwapBytes32(1));
    EXPECT_EQ(devices->LocalNetwork(), SwapBytes32(1));

    // A router going down, and one restarting into download mode.
    sim->Command("down BRANCH-1");
    sim->Set("BRANCH-2", R"({"socket": "0x829D"})");
    sim->Advertise("BRANCH-2");
    EXPECT_TRUE(Until([&] {
        return RowOf("BRANCH-1").find("\tDown\t") != std::string::npos &&
               RowOf("BRANCH-2").find("\tDL\t") != std::string::npos;
    })) << ::testing::PrintToString(Rows(devBox));
    EXPECT_NE(RowOf("BRANCH-2").find("\t829D"), std::string::npos);

    // A router reporting network 0000000A gone (hop 16): its row leaves the network list.
    sim->Command("advertise-routes FAR-1 0000000A");
    EXPECT_TRUE(Until([&] { return Rows(netBox).size() == 1; })) << ::testing::PrintToString(Rows(netBox));
    EXPECT_EQ(Rows(netBox)[0], "00000001\t 0\t    1");

    // The queries on the wire: the maker's four types in order, then all types, and RIP.
    devices.reset();
    nets.reset();
    IpxDriverShutdown();
    std::string types = ktwtest::RunCommand("tshark -n -r '" + (dir / "console.pcap").string() +
                                            "' -Y 'ipxsap.packet_type == 1' -T fields -e ipxsap.server.type"
                                            " 2>/dev/null");
    std::istringstream in(types);
    std::vector<std::string> got;
    for (std::string l; std::getline(in, l);)
        got.push_back(l);
    EXPECT_EQ(got, (std::vector<std::string>{"0x056b", "0x056a", "0x0752", "0x0751", "0xffff"})) << types;
    std::string rip = ktwtest::RunCommand("tshark -n -r '" + (dir / "console.pcap").string() +
                                          "' -Y 'ipxrip.request' -T fields -e ipx.dst.socket 2>/dev/null");
    EXPECT_EQ(rip, "0x0453\n");
}

TEST_F(Discovery, ReloadKeepsTheDeviceOfAReadvertisedRouter)
{
    ASSERT_TRUE(Until([&] { return Rows(devBox).size() == 6; }));
    DeviceElement* head = nullptr;
    ASSERT_TRUE(devices->FindElement("HEADOFFICE", 0x056A, &head));
    auto* device = new CKorvaDevice;
    head->device = device;
    EXPECT_EQ(devices->Reload(1), 0u);
    ASSERT_TRUE(Until([&] { return Rows(devBox).size() == 6; }));
    ASSERT_TRUE(devices->FindElement("HEADOFFICE", 0x056A, &head));
    EXPECT_EQ(head->device, device);
    EXPECT_EQ(devices->OldCount(), 0);
    EXPECT_EQ(nets->Reload(1), 0u);
    EXPECT_TRUE(Until([&] { return Rows(netBox).size() == 2; })) << ::testing::PrintToString(Rows(netBox));
}

// Forty routers that answer a query all at once, 0.5 ms apart (20 ms in all, inside the
// query's first listening phase, when a query taking 0 literally gives nothing back), none of
// them advertising. The 15 listens fill within 8 ms, so the query has to serve them while the
// answers come in; the spacing leaves a loaded machine a few milliseconds to keep up.
class AnswersAtOnce : public Discovery {
protected:
    std::vector<std::string> Routers() const override
    {
        std::vector<std::string> r;
        for (int i = 0; i < 40; ++i)
            r.push_back(R"({"name": "AT-ONCE-)" + std::to_string(i + 1) + R"(", "type": "K490-002", "sap_interval": 0, )" +
                        R"("answer_delay_ms": )" + std::to_string(i * 0.5) + "}");
        return r;
    }
    BOOL RefreshAtStart() const override { return FALSE; }
};

TEST_F(AnswersAtOnce, AQueryGivenZeroCountsTakesTheListsDefaultsAndListsEveryRouter)
{
    ASSERT_EQ(devices->QueryType(0xFFFF, 0, 0), 0u);
    EXPECT_TRUE(Until([&] { return Rows(devBox).size() == 40; }, std::chrono::seconds(3)))
        << Rows(devBox).size() << " rows";
    EXPECT_EQ(ktw::ipx::DiscardedCount(0, htons(0x452)), 0u);
}

} // namespace
