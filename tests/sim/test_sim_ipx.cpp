// The console's path to a simulated router: a SAP query sent through the Message Library's IPX
// driver finds the router, and an SNMP GetRequest built by the library's codec reads one of its
// standard objects. Both captures (the driver's and the simulator's) must dissect in tshark.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "msglib/ipxdrv.h"
#include "msglib/spx.h"
#include "msglib/snmp.h"
#include "platform/win/ticks.h"
#include "simproc.h"
#include "tests/run_command.h"

namespace {

namespace fs = std::filesystem;
using ktw::sim::SimOptions;
using ktw::sim::SimProcess;

// Runs the console's IPX driver against a simulator process and checks both ends of the traffic.
// The fixture starts routers R1 and R2, passes the simulator's segment port to the driver through
// the environment, and shuts both down after the test. The first test broadcasts a service query,
// lets the listener callback store R1's entry in g_heard, sends an SNMP request to the address
// found there, and then dissects both captures. The other tests take R1's address from the
// simulator's start report and try an SPX connection and a recorded net-snmp request.
struct SapHeard {
    bool found = false;
    u8 entry[64] = {};
    u8 header[30] = {};
};
SapHeard g_heard;
// Several listeners, as the console posts them: answers that arrive together each find one.
constexpr int kListeners = 4;
u8 g_sapBuffers[kListeners][IPX_MAX_DATA];

// Listener callback: keeps the first entry named "R1".
u32 OnSap(u32 result, IPX_REQUEST_BLOCK* block) {
    if (result != 0)
        return 0;
    const u8* data = static_cast<const u8*>(block->buffer);
    // IPX lengths are big-endian and count the 30-byte header, so one entry gives 30 + 2 + 64 =
    // 96, the least accepted below. Byte 1 of the data is the low byte of the SAP operation: 2 is
    // a general response.
    u16 length = static_cast<u16>((block->header[2] << 8) | block->header[3]);
    if (length < IPX_HEADER_SIZE + 2 + 64 || data[1] != 2)
        return 0;
    // A length of 96 leaves 66 bytes, so only offset 2 fits; a second entry makes it 130 and adds
    // offset 66. In an entry the type is at 0, the name at 2, the network at 50, the node at 54
    // and the socket at 60.
    for (u16 off = 2; off + 64 <= length - IPX_HEADER_SIZE; off += 64) {
        if (std::strcmp(reinterpret_cast<const char*>(data + off + 2), "R1") == 0 && !g_heard.found) {
            g_heard.found = true;
            std::memcpy(g_heard.entry, data + off, 64);
            std::memcpy(g_heard.header, block->header, 30);
        }
    }
    return 0;
}


// Protocol stacks of every frame, and any frame tshark finds malformed.
void ExpectDissects(const fs::path& capture) {
    ASSERT_TRUE(fs::exists(capture)) << capture;
    // Every packet in full, then the expert summary of warnings and errors (none expected).
    std::string text = ktwtest::RunCommand("tshark -r '" + capture.string() + "' -V -z expert,warn 2>/dev/null");
    // These finds also catch empty output, as when tshark is not installed, which the three checks
    // for absent words would let pass.
    EXPECT_NE(text.find("Service Advertisement Protocol"), std::string::npos);
    EXPECT_NE(text.find("Server Name: R1"), std::string::npos);
    EXPECT_NE(text.find("Simple Network Management Protocol"), std::string::npos);
    EXPECT_NE(text.find("Object Name: 1.3.6.1.2.1.1.5.0"), std::string::npos);
    EXPECT_EQ(text.find("Malformed"), std::string::npos) << text;
    EXPECT_EQ(text.find("Warns ("), std::string::npos) << text;
    EXPECT_EQ(text.find("Errors ("), std::string::npos) << text;
}

class SimIpx : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(KTW_BINARY_DIR) / "sim-ipx-test" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
        // The directory outlives a run, and a capture left in it would satisfy the existence check
        // in ExpectDissects.
        fs::remove(dir_ / "console.pcap");
        fs::remove(dir_ / "sim.pcap");
        SimOptions o;
        o.routers = {R"({"name": "R1", "type": "K490-002", "sap_interval": 0})",
                     R"({"name": "R2", "type": "K490-011", "sap_interval": 0})"};
        o.capture = (dir_ / "sim.pcap").string();
        // The simulator starts first because its segment port goes into the environment, which is
        // set before the driver is initialised.
        sim_ = std::make_unique<SimProcess>(o);
        ::setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim_->SegmentPort()).c_str(), 1);
        ::setenv("KTW_IPX_CAPTURE", (dir_ / "console.pcap").string().c_str(), 1);
        ASSERT_EQ(IpxDriverInit(4, 3, 0, 10, 5, 80), 0u);
    }
    void TearDown() override {
        // Runs even when SetUp failed, and also after the first test has itself shut down the
        // driver and stopped the simulator, so both calls are repeated there.
        IpxDriverShutdown();
        ::unsetenv("KTW_IPX_CAPTURE");
        ::unsetenv("KTW_IPX_SEGMENT_PORT");
        if (sim_)
            sim_->Stop();
    }
    fs::path dir_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(SimIpx, FindsRouterBySapAndReadsSysNameBySnmp) {
    g_heard = SapHeard{};
    IPX_REQUEST_BLOCK* listener = nullptr;
    for (auto& buffer : g_sapBuffers)
        ASSERT_EQ(IpxListen(4, 0x452, buffer, sizeof buffer, OnSap, 5, 1, &listener), 0u);
    ASSERT_NE(listener, nullptr);

    IPX_ROUTE everywhere{0, 0, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    ML_ADDRESS all{4, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x452, &everywhere, 0, 0};
    // Operation 1, a general service query, for server type 0xFFFF, which is any type.
    const u8 query[4] = {0x00, 0x01, 0xFF, 0xFF};
    ASSERT_EQ(IpxSendDatagram(&all, 0x452, query, sizeof query, 3, 0), 0u);
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
    // 0x20, or 32 ms.
    DWORD start = GetTickCount();
    while (!g_heard.found && GetTickCount() - start < 10000)
        IpxPoll(5);
    ASSERT_TRUE(g_heard.found);
    IpxCancelListen(listener->slot);

    const auto& r1 = sim_->StartRouters()[0];
    EXPECT_EQ((g_heard.entry[0] << 8) | g_heard.entry[1], 0x056A);
    EXPECT_EQ(0, std::memcmp(g_heard.entry + 50, r1.network.data(), 4));
    EXPECT_EQ(0, std::memcmp(g_heard.entry + 54, r1.node.data(), 6));
    EXPECT_EQ((g_heard.entry[60] << 8) | g_heard.entry[61], 0x4001);
    EXPECT_EQ(0, std::memcmp(g_heard.header + 22, r1.node.data(), 6)); // answered by the router itself

    // The address comes from the SAP entry alone, so the exchange also proves that what was
    // advertised can be reached.
    ML_ADDRESS router{4, {}, {}, 0x900F, nullptr, 0, 0x056A};
    std::memcpy(router.network, g_heard.entry + 50, 4);
    std::memcpy(router.node, g_heard.entry + 54, 6);
    SNMP_CONTEXT ctx{};
    ctx.pduType = SNMP_PDU_GET;
    ctx.requestId = 0x1234;
    const u16 sysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    // The 9 counts the sub-identifiers, with the final 0 for the instance; a GetRequest carries
    // NULL in place of the value.
    ASSERT_EQ(SnmpAddVarBind(&ctx, sysName, 9, SNMP_NULL, nullptr, 0), 0u);
    u8 request[546];
    // In: the room in request. Out: the encoded length, which IpxExchange sends.
    u16 length = sizeof request;
    ASSERT_EQ(SnmpBuildMessage("public", 6, &ctx, request, &length), 0);
    SnmpFreeVarBinds(&ctx);

    u8 reply[546] = {};
    ASSERT_EQ(IpxExchange(&router, request, length, reply, sizeof reply, 3, 2, nullptr), 0u);
    SNMP_CONTEXT answer{};
    // No received length is at hand, so the whole buffer goes in; the message's own BER length
    // marks its end.
    ASSERT_EQ(SnmpParseMessage(&answer, reply, sizeof reply), 0);
    EXPECT_EQ(answer.pduType, SNMP_PDU_RESPONSE);
    EXPECT_EQ(answer.requestId, 0x1234u);
    EXPECT_EQ(answer.errorStatus, 0u);
    ASSERT_NE(answer.varBinds, nullptr);
    char name[48] = {};
    EXPECT_EQ(SnmpVarBindString(answer.varBinds, name, sizeof name - 1), 1);
    EXPECT_STREQ(name, "R1");
    SnmpFreeVarBinds(&answer);

    auto rec = sim_->Record("R1", "snmp");
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].direction, "rx");
    EXPECT_EQ(rec[0].field("pdu"), "get");
    EXPECT_EQ(rec[0].requestId(), 0x1234);
    EXPECT_EQ(rec[0].field("oids"), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(rec[1].field("pdu"), "response");
    EXPECT_EQ(sim_->Record("R2", "sap").size(), 2u); // the query was a broadcast: R2 answered too

    // Both ends stop before the captures are read, so neither is still being written.
    IpxDriverShutdown();
    sim_->Stop();
    ExpectDissects(dir_ / "console.pcap");
    ExpectDissects(dir_ / "sim.pcap");
}

} // namespace

namespace {

// The driver's SPX connection to the router's file-transfer socket: connect, one message,
// graceful close, each acknowledged by the simulator's SPX.
TEST_F(SimIpx, SpxConnectionToTheFileTransferSocket) {
    const auto& r1 = sim_->StartRouters()[0];
    ML_ADDRESS router{4, {}, {}, 0x829E, nullptr, 0, 0x056A};
    std::memcpy(router.network, r1.network.data(), 4);
    std::memcpy(router.node, r1.node.data(), 6);
    u16 slot = 0xFFFF, id = 0;
    ASSERT_EQ(SpxConnect(&router, 1, 1, nullptr, 6, &slot, &id), 0u);
    ASSERT_EQ(SpxSend(slot, "hello", 5, 0, 0, nullptr), 0u);
    ASSERT_EQ(SpxSend(slot, "again", 5, 0, 0, nullptr), 0u);
    EXPECT_EQ(SpxCloseGraceful(slot), 0u);

    auto rec = sim_->Record("R1", "spx");
    std::vector<std::string> in;
    for (const auto& e : rec) {
        auto d = e.data();
        ASSERT_GE(d.size(), 12u) << e.field("data");
        // Bit 0x80 of the connection control byte marks system packets such as acknowledgements,
        // which are left out. Datastream type 0xFE is the end of connection; otherwise the text
        // follows the 12-byte header, so 17 bytes give the 5 of "hello".
        if (e.direction == "rx" && !(d[0] & 0x80))
            in.push_back(d[1] == 0xFE ? "end" : std::string(d.begin() + 12, d.end()));
    }
    EXPECT_EQ(in, (std::vector<std::string>{"hello", "again", "end"}));
}

} // namespace

namespace {

// The bytes of the "Sending" dump of snmpget -d in the simulator's fixture: lines
// "0016: 04 4A 22 20  0D 02 ..    .J\" ...", hex columns and then the characters.
std::vector<u8> NetSnmpRequest() {
    std::vector<u8> out;
    std::ifstream f(KTW_SOURCE_DIR "/sim/tests/fixtures/snmpget-v1-public.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.size() < 6 || line[4] != ':' || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        // Four spaces end the hex columns; the double space in mid-line is too short to match.
        // Without such a gap the count is huge and substr takes the rest of the line.
        std::istringstream hex(line.substr(6, line.find("    ", 6) - 6));
        std::string token;
        while (hex >> token)
            out.push_back(static_cast<u8>(std::stoul(token, nullptr, 16)));
    }
    return out;
}

// net-snmp's GetRequest (sysDescr.0, sysName.0, community "public") through the IPX driver.
TEST_F(SimIpx, AnswersNetSnmpGetRequest) {
    std::vector<u8> request = NetSnmpRequest();
    // A missing fixture yields an empty vector and fails here, before anything is sent.
    ASSERT_EQ(request.size(), 57u);
    const auto& r1 = sim_->StartRouters()[0];
    ML_ADDRESS router{4, {}, {}, 0x900F, nullptr, 0, 0x056A};
    std::memcpy(router.network, r1.network.data(), 4);
    std::memcpy(router.node, r1.node.data(), 6);
    u8 reply[546] = {};
    ASSERT_EQ(IpxExchange(&router, request.data(), static_cast<u16>(request.size()), reply, sizeof reply, 3, 2,
                          nullptr), 0u);
    SNMP_CONTEXT answer{};
    ASSERT_EQ(SnmpParseMessage(&answer, reply, sizeof reply), 0);
    EXPECT_EQ(answer.pduType, SNMP_PDU_RESPONSE);
    // In the dump, 04 is the length and 4A 22 20 0D the value.
    EXPECT_EQ(answer.requestId, 0x4A22200Du); // the request-id of the dump
    EXPECT_EQ(answer.errorStatus, 0u);
    std::vector<std::string> values;
    for (SNMP_VARBIND* vb = answer.varBinds; vb; vb = vb->next) {
        char text[64] = {};
        SnmpVarBindString(vb, text, sizeof text - 1);
        values.push_back(text);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"K490-002 router R1", "R1"}));
    SnmpFreeVarBinds(&answer);
}

} // namespace
