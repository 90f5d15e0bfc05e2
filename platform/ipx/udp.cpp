// The UDP carrier: station nodes as UDP addresses, the datagrams sent through the fault rules
// to a node, the segment or the peers, and the datagrams read and handed to a listen or SPX.
#include "platform/ipx/internal.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace ktw::ipx::internal {

void NodeFromAddr(const sockaddr_in& a, BYTE* node)
{
    WORD port = ntohs(a.sin_port);
    if (port == 213) {
        port = 0;
    }
    PutBe16(node, port);
    std::memcpy(node + 2, &a.sin_addr.s_addr, 4);
}

sockaddr_in AddrFromNode(const BYTE* node)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    WORD port = Be16(node);
    a.sin_port = htons(port == 0 ? 213 : port);
    std::memcpy(&a.sin_addr.s_addr, node + 2, 4);
    return a;
}

bool ParseHostPort(const std::string& text, sockaddr_in* out)
{
    auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string host = text.substr(0, colon);
    char* end = nullptr;
    long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (!end || *end || port <= 0 || port > 65535) {
        return false;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<WORD>(port));
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        return false;
    }
    *out = a;
    return true;
}

// ---- sending -------------------------------------------------------------------------------

void Wire(Station& st, const BYTE* packet, std::size_t n, const BYTE* immediate)
{
    CaptureWrite(st, packet, n);
    if (std::memcmp(immediate, kBroadcastNode, 6) == 0) {
        if (st.settings.segmentPort) {
            sendto(st.unicastFd, packet, n, 0, reinterpret_cast<const sockaddr*>(&st.broadcastAddr),
                   sizeof st.broadcastAddr);
        }
        for (const auto& p : st.peers) {
            sendto(st.unicastFd, packet, n, 0, reinterpret_cast<const sockaddr*>(&p), sizeof p);
        }
        return;
    }
    sockaddr_in to = AddrFromNode(immediate);
    sendto(st.unicastFd, packet, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

bool RuleMatches(const FaultRule& r, const Station& st, const BYTE* p, std::size_t n)
{
    if (r.taskId && r.taskId != st.taskId) {
        return false;
    }
    if (r.packetType >= 0 && p[5] != r.packetType) {
        return false;
    }
    if (r.destSocket && Be16(p + 16) != r.destSocket) {
        return false;
    }
    bool spx = p[5] == 5 && n >= kSpxHeader;
    if (r.spxDataOnly && !(spx && !(p[30] & SPX_CC_SYSTEM))) {
        return false;
    }
    if (r.spxSystemOnly && !(spx && (p[30] & SPX_CC_SYSTEM))) {
        return false;
    }
    return true;
}

// Sends one packet through the fault rules.
void Transmit(Station& st, std::vector<BYTE> packet, const BYTE* immediate)
{
    int copies = 1;
    for (auto& f : G().faults) {
        if (!RuleMatches(f.rule, st, packet.data(), packet.size())) {
            continue;
        }
        if (f.seen++ < f.rule.skip) {
            continue;
        }
        if (f.rule.count && f.applied >= f.rule.count) {
            continue;
        }
        ++f.applied;
        switch (f.rule.kind) {
        case Fault::Drop:
            return;
        case Fault::Duplicate:
            copies = 2;
            break;
        case Fault::Truncate:
            packet.resize(std::min<std::size_t>(packet.size(), f.rule.truncateTo));
            break;
        case Fault::Delay: {
            Delayed d{GetTickCount() + f.rule.delayMs, packet, {}};
            std::memcpy(d.immediate, immediate, 6);
            st.delayed.push_back(std::move(d));
            return;
        }
        case Fault::Reorder: {
            Delayed d{0, packet, {}};
            std::memcpy(d.immediate, immediate, 6);
            st.reorderHeld.push_back(std::move(d));
            return;
        }
        }
    }
    for (int i = 0; i < copies; ++i) {
        Wire(st, packet.data(), packet.size(), immediate);
    }
    // A held packet goes out after the one that overtook it.
    std::vector<Delayed> held;
    held.swap(st.reorderHeld);
    for (auto& h : held) {
        Wire(st, h.packet.data(), h.packet.size(), h.immediate);
    }
}

// Fills the header fields the interface owns.
void StampHeader(Station& st, std::vector<BYTE>& p, WORD socket)
{
    PutBe16(p.data(), 0xFFFF);
    PutBe16(p.data() + 2, static_cast<WORD>(p.size()));
    p[4] = 0;
    std::memcpy(p.data() + 18, st.network, 4);
    std::memcpy(p.data() + 22, st.node, 6);
    PutRaw16(p.data() + 28, socket);
}

// ---- receiving -----------------------------------------------------------------------------

// A datagram for a socket that is not open, or that has no listen posted, is discarded, as
// IPX does; each discard is counted by socket and noted in the capture, and one on an open
// socket (a listener that fell behind: a loss) also in a trace line.
void Discard(Station& st, const BYTE* p, std::size_t n, bool open)
{
    const WORD socket = Raw16(p + 16);
    const unsigned count = ++st.discarded[socket];
    char text[160];
    std::snprintf(text, sizeof text, "discarded: %s socket 0x%04X (discard %u on this socket)",
                  open ? "no listen posted on" : "no program has opened", ntohs(socket), count);
    CaptureWrite(st, p, n, text);
    if (open) {
        std::fprintf(stderr, "ipx: a datagram from %02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X:%04X %s\n", p[18], p[19],
                     p[20], p[21], p[22], p[23], p[24], p[25], p[26], p[27], Be16(p + 28), text);
    }
}

void Arrived(Station& st, const BYTE* p, std::size_t n, const sockaddr_in& from)
{
    if (n < kIpxHeader || n > kMaxPacket || Be16(p) != 0xFFFF || Be16(p + 2) != n) {
        ++st.dropped;
        return;
    }
    const BYTE zero[4] = {};
    if (std::memcmp(p + 6, st.network, 4) != 0 && std::memcmp(p + 6, zero, 4) != 0) {
        ++st.dropped;
        return;
    }
    bool broadcast = std::memcmp(p + 10, kBroadcastNode, 6) == 0;
    if (!broadcast && std::memcmp(p + 10, st.node, 6) != 0) {
        ++st.dropped;
        return;
    }
    if (broadcast && std::memcmp(p + 18, st.network, 4) == 0 && std::memcmp(p + 22, st.node, 6) == 0) {
        return; // our own broadcast
    }
    const WORD socket = Raw16(p + 16);
    auto it = st.sockets.find(socket);
    const bool spx = it != st.sockets.end() && p[5] == 5 && n >= kSpxHeader &&
                     (!it->second.spxListen.empty() || !it->second.connectListen.empty() ||
                      std::any_of(G().connections.begin(), G().connections.end(), [&](const auto& c) {
                          return c->station == &st && c->socket == socket;
                      }));
    if (!spx && (it == st.sockets.end() || it->second.ipxListen.empty())) {
        Discard(st, p, n, it != st.sockets.end());
        return;
    }
    CaptureWrite(st, p, n);
    Socket& sock = it->second;
    BYTE fromNode[6];
    NodeFromAddr(from, fromNode);
    if (spx) {
        SpxArrived(st, sock, socket, p, n, fromNode);
        return;
    }
    ECB* e = sock.ipxListen.front();
    sock.ipxListen.pop_front();
    bool fits = Scatter(e, p, n);
    std::memcpy(e->immediateAddress, fromNode, 6);
    Complete(e, fits ? 0 : IPX_PACKET_OVERFLOW);
}

// After a datagram, this many calls of IPXRelinquishControl that find nothing new return at
// once: a caller serving a stream of datagrams takes the ones already in its ECBs (a poll of
// its listeners gives control once per listener) instead of sleeping on every call until the
// next one arrives. Enough for a walk over a few dozen listeners; an idle caller sleeps after.
constexpr unsigned kBusyCalls = 64;

// Reads what arrived; a service routine runs right after the datagram that completed its ECB,
// so a listen it posts again takes the next datagram. Answers false in *gone when a service
// routine ended the station.
bool ReadSocket(Station& st, int fd, bool* gone)
{
    bool any = false;
    const DWORD task = st.taskId;
    BYTE buf[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            break;
        }
        any = true;
        ++G().activity;
        G().busyCalls = kBusyCalls;
        Arrived(st, buf, static_cast<std::size_t>(n), from);
        RunEsrs();
        if (!FindStation(task)) {
            *gone = true;
            break;
        }
    }
    return any;
}

int OpenUdp(const std::string& address, WORD port, bool reuse, sockaddr_in* bound)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (reuse) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (bound) {
        *bound = a;
    }
    return fd;
}

} // namespace ktw::ipx::internal
