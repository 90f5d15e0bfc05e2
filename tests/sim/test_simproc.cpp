// The simulator as a process: start, control commands, record, stop.
#include <gtest/gtest.h>

#include "simproc.h"

namespace {

using ktw::sim::SimOptions;
using ktw::sim::SimProcess;

// A SAP general query, built here by hand, answered by the router to a plain UDP socket.
TEST(SimProcess, StartsRoutersAndAnswersSapOverUdp) {
    SimOptions o;
    o.routers = {R"({"name": "ALPHA", "type": "K490-012", "sap_interval": 0})"};
    SimProcess sim(o);
    ASSERT_EQ(sim.StartRouters().size(), 1u);
    const auto& r = sim.StartRouters()[0];
    EXPECT_EQ(r.name, "ALPHA");
    EXPECT_EQ(r.serverType, 0x0752);
    EXPECT_EQ(r.socket, 0x4001);
    // The first two node bytes carry the router's UDP port, high byte first: port 50000 is 0xC350,
    // so 0xC3 and 0x50.
    EXPECT_EQ((r.node[0] << 8) | r.node[1], r.udpPort);

    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then tells which port was bound.
    me.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
    socklen_t len = sizeof me;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&me), &len), 0);
    std::uint16_t myPort = ntohs(me.sin_port);

    // Checksum 0xFFFF for none, length 34 (the 30-byte header and 4 of query), hop count 0, packet
    // type 4.
    std::uint8_t pkt[34] = {0xFF, 0xFF, 0, 34, 0, 4};
    std::copy(r.network.begin(), r.network.end(), pkt + 6);
    std::copy(r.node.begin(), r.node.end(), pkt + 10);
    pkt[16] = 0x04, pkt[17] = 0x52;
    std::copy(r.network.begin(), r.network.end(), pkt + 18);
    pkt[22] = static_cast<std::uint8_t>(myPort >> 8), pkt[23] = static_cast<std::uint8_t>(myPort);
    pkt[24] = 127, pkt[25] = 0, pkt[26] = 0, pkt[27] = 1;
    pkt[28] = 0x04, pkt[29] = 0x52;
    pkt[30] = 0, pkt[31] = 1, pkt[32] = 0xFF, pkt[33] = 0xFF;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(r.udpPort);
    ASSERT_EQ(::sendto(s, pkt, sizeof pkt, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 34);

    // Bounds the wait at five seconds, so recv is not left blocking when no answer comes.
    pollfd pfd{s, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
    std::uint8_t reply[600];
    ssize_t n = ::recv(s, reply, sizeof reply, 0);
    ::close(s);
    ASSERT_EQ(n, 30 + 2 + 64);
    EXPECT_EQ(reply[30 + 1], 2);                       // general service response
    EXPECT_EQ((reply[32] << 8) | reply[33], 0x0752);   // server type
    // The name starts after the header (30), the operation (2) and the server type (2).
    EXPECT_STREQ(reinterpret_cast<const char*>(reply + 34), "ALPHA");

    auto rec = sim.Record("ALPHA", "sap");
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].direction, "rx");
    EXPECT_EQ(rec[1].direction, "tx");
    // The record holds the data without the IPX header: 2 + 64.
    EXPECT_EQ(rec[1].data().size(), 66u);
}

// Uses the control commands on a simulator started without routers, where a refused command comes
// back as std::runtime_error.
TEST(SimProcess, CommandsAndErrors) {
    SimProcess sim;
    auto r = sim.AddRouter(R"({"name": "B1", "type": "0x01CB", "sap_interval": 0})");
    EXPECT_EQ(r.socket, 0x4000);
    sim.SetObject("B1", "1.3.6.1.4.1.26490.1.7.1.0", "integer", "12", true);
    EXPECT_EQ(sim.Get("B1", "1.3.6.1.4.1.26490.1.7.1.0"), "integer 12");
    sim.Fault("B1", R"({"kind": "drop", "count": 2})");
    EXPECT_NE(sim.Command("faults B1").find("\"drop\""), std::string::npos);
    EXPECT_EQ(sim.Release("B1"), 0);
    EXPECT_THROW(sim.Command("fault B1 {\"kind\": \"nope\"}"), std::runtime_error);
    EXPECT_THROW(sim.AddRouter(R"({"name": "B1"})"), std::runtime_error);
    // The refused router was not added: B1 is still the only one.
    EXPECT_EQ(sim.CommandList("list").size(), 1u);
    sim.Stop();
    EXPECT_THROW(sim.Command("ping"), std::runtime_error);
}

} // namespace
