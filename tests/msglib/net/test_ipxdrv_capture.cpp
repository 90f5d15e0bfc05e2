// The capture of an exchange and an SPX session, dissected by tshark.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "msglib/core/mlmem.h"
#include "test_ipxdrv_fixture.h"

using namespace ipxdrvtest;

namespace {

// The process id keeps test runs side by side from writing to one file. It does not change within
// a run, so the constructor, the dissection and the removal all get the same name.
std::string CapturePath()
{
    return std::string(KTW_BINARY_DIR) + "/ipxdrv_capture_" + std::to_string(getpid()) + ".pcap";
}

class Capture : public DriverTest {
protected:
    Capture() : DriverTest(10, 5, 80, CapturePath()) {}
};

// Answering 0 lets SpxReceive go on; the content of the messages does not matter here.
u32 Ignore(u32, SPX_BUFFER*) { return 0; }

using Row = std::map<std::string, std::string>;

// Returns one row per captured packet, keyed by field name. With occurrence=f tshark prints the
// first value of each field, so every line has one tab-separated cell per field, in the order
// asked for.
std::vector<Row> Dissect(const std::string& file, const std::vector<std::string>& fields)
{
    std::string cmd = "tshark -n -r '" + file + "' -T fields -E separator=/t -E occurrence=f";
    for (const auto& f : fields) {
        cmd += " -e " + f;
    }
    cmd += " 2>/dev/null";
    std::vector<Row> rows;
    FILE* p = popen(cmd.c_str(), "r");
    // No rows are returned if the command cannot be started; the caller's minimum row count then
    // fails.
    if (!p) {
        return rows;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        Row r;
        std::stringstream ss(s);
        std::string cell;
        for (const auto& f : fields) {
            // A packet without the last fields ends in empty cells, and getline fails once the
            // line is used up. Clearing the cell keeps the previous field's value from being
            // stored again.
            if (!std::getline(ss, cell, '\t')) {
                cell.clear();
            }
            r[f] = cell;
        }
        rows.push_back(r);
    }
    // A non-zero status also covers a missing tshark, which the shell reports through its exit
    // code.
    EXPECT_EQ(pclose(p), 0) << cmd;
    return rows;
}

// Base 0 accepts both the 0x form and plain decimals. An empty cell throws, so a field that may be
// absent must be checked before it is converted.
unsigned Num(const std::string& s) { return static_cast<unsigned>(std::stoul(s, nullptr, 0)); }

} // namespace

TEST_F(Capture, ExchangeAndSpxSessionDissectAsIpxAndSpx)
{
    u16 dynamic = 0;
    {
        ipxtest::Responder r(*peer, 0x829D, [](const std::vector<BYTE>& req, std::vector<BYTE>& reply) {
            reply = req;
            reply.push_back(0);
            return true;
        });
        ML_ADDRESS a = Peer(0x829D);
        const u8 req[5] = {0x30, 3, 2, 1, 0};
        u8 reply[546];
        ASSERT_EQ(IpxExchange(&a, req, 5, reply, sizeof reply, 3, 0, nullptr), 0u);
        dynamic = 0x4008; // the first dynamic socket of the station
    }
    u16 slot, id;
    WORD peerId = 0;
    {
        // Hides the fixture's member of the same name, hence this->peer here.
        ipxtest::SpxPeer peer(*this->peer, 0x829E);
        ML_ADDRESS a = Peer(0x829E);
        ASSERT_EQ(SpxConnect(&a, 1, 0, nullptr, 6, &slot, &id), 0u);
        ASSERT_TRUE(ipxtest::PumpUntil([&] { return peer.connected; }));
        // Kept in an outer variable because the peer object is gone when the rows are checked.
        peerId = peer.connection;
        for (u8 i = 0; i < 3; ++i) {
            u8 msg[20] = {i};
            ASSERT_EQ(SpxSend(slot, msg, sizeof msg, 1, 0, nullptr), 0u);
        }
        ASSERT_TRUE(peer.Send({'O', 'K'}));
        // The driver has to be served inside the loop: the peer's send is done only after the
        // driver has taken the packet in.
        ASSERT_TRUE(ipxtest::PumpUntil([&] {
            SpxReceive(slot, Ignore);
            return peer.SendDone();
        }));
        ASSERT_EQ(SpxCloseGraceful(slot), 0u);
    }
    std::vector<std::string> fields = {"frame.protocols", "ipx.checksum", "ipx.len", "ipx.packet_type",
                                       "ipx.src.socket", "ipx.dst.socket", "spx.ctl.sys", "spx.ctl.send_ack", "spx.type", "spx.src",
                                       "spx.dst", "spx.seq", "spx.ack", "spx.alloc", "_ws.malformed",
                                       "_ws.expert.severity"};
    // TearDown has not run yet, so the driver's station is still open and the packets must already
    // be in the file. Twelve rows are the two of the exchange and at least ten of SPX.
    std::vector<Row> rows = Dissect(CapturePath(), fields);
    ASSERT_GE(rows.size(), 12u);
    // The ids are held in network byte order, while tshark prints their value, hence the swap.
    const unsigned ours = MLSwap16(id), theirs = MLSwap16(peerId);
    unsigned exchange = 0, spx = 0, mySeq = 0, theirData = 0, terminates = 0, peerAck = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.at("frame.protocols"));
        EXPECT_EQ(r.at("frame.protocols").rfind("eth:ethertype:ipx", 0), 0u);
        EXPECT_EQ(Num(r.at("ipx.checksum")), 0xFFFFu);
        EXPECT_TRUE(r.at("_ws.malformed").empty());
        EXPECT_TRUE(r.at("_ws.expert.severity").empty()) << r.at("_ws.expert.severity");
        unsigned src = Num(r.at("ipx.src.socket")), dst = Num(r.at("ipx.dst.socket"));
        // Packet type 4 marks the exchange and 5 marks SPX; anything else fails the assertion
        // below.
        if (Num(r.at("ipx.packet_type")) == 4) {
            ++exchange;
            EXPECT_TRUE((src == dynamic && dst == 0x829D) || (src == 0x829D && dst == dynamic));
            continue;
        }
        ASSERT_EQ(Num(r.at("ipx.packet_type")), 5u);
        ASSERT_FALSE(r.at("spx.src").empty()); // dissected as SPX
        ++spx;
        const bool system = r.at("spx.ctl.sys") == "1";
        const bool ackRequested = r.at("spx.ctl.send_ack") == "1";
        unsigned s = Num(r.at("spx.src")), d = Num(r.at("spx.dst"));
        // The direction follows from the destination socket, since 0x829E belongs to the peer.
        bool fromUs = dst == 0x829E;
        if (fromUs) {
            EXPECT_EQ(s, ours);
            EXPECT_TRUE(d == theirs || (d == 0xFFFF && system && ackRequested)); // or the connect request
            // System packets do not use up a sequence number, so only the others are counted. The
            // three messages carry 0 to 2 and the terminate carries 3, which leaves mySeq at 4.
            if (!system) {
                EXPECT_EQ(Num(r.at("spx.seq")), mySeq);
                if (Num(r.at("spx.type")) == 0xFE) {
                    ++terminates;
                }
                ++mySeq;
            }
        } else {
            EXPECT_EQ(src, 0x829Eu);
            EXPECT_EQ(s, theirs);
            EXPECT_EQ(d, ours);
            if (!system) {
                EXPECT_EQ(Num(r.at("spx.seq")), theirData++);
            }
            unsigned ack = Num(r.at("spx.ack"));
            EXPECT_LE(ack, mySeq); // never acknowledges what was not sent
            // The acknowledge number is the next sequence expected and the allocation is the last
            // one allowed. With no free buffer the allocation is one below the acknowledge number,
            // hence the + 1.
            EXPECT_GE(Num(r.at("spx.alloc")) + 1, ack);
            peerAck = std::max(peerAck, ack);
        }
    }
    // One request and one reply, so there was no repeat.
    EXPECT_EQ(exchange, 2u);
    EXPECT_EQ(mySeq, 4u); // three messages and the terminate
    EXPECT_EQ(terminates, 1u);
    EXPECT_EQ(peerAck, 4u);
    EXPECT_EQ(theirData, 1u);
    // Only a lower bound, because the number of system packets is left open.
    EXPECT_GE(spx, 10u);
    // After a failure the capture stays on disk so that it can be examined.
    if (!HasFailure()) {
        std::remove(CapturePath().c_str());
    }
}
