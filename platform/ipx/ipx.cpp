// IPX and SPX over UDP: stations, sockets, ECB completion, SPX connections, capture, faults.
#include "platform/ipx/ipx.h"

#include "platform/win/waitsources.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>

namespace {

using ktw::ipx::Fault;
using ktw::ipx::FaultRule;
using ktw::ipx::Op;
using ktw::ipx::Settings;

constexpr std::size_t kIpxHeader = 30;
constexpr std::size_t kSpxHeader = 42;
constexpr std::size_t kMaxPacket = 576;
constexpr DWORD kRetransmitFirstMs = 500;
constexpr DWORD kRetransmitMaxMs = 4000;
constexpr DWORD kWatchdogProbeMs = 3000;
constexpr DWORD kWatchdogAbortMs = 30000;
constexpr BYTE kDefaultRetries = 10;
// Dynamic sockets; 0x4000-0x4007 stay with the workstation's own services (0x4001 and 0x4003
// are NetWare's message sockets, which dissectors take as such).
constexpr WORD kFirstDynamic = 0x4008;
const BYTE kBroadcastNode[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
void PutBe16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
WORD Raw16(const BYTE* p)
{
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}
void PutRaw16(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }
bool SeqLess(WORD a, WORD b) { return static_cast<std::int16_t>(a - b) < 0; }

struct Station;

// One unacknowledged (or not yet sent) sequenced packet of a connection.
struct Outgoing {
    ECB* ecb = nullptr; // null for a terminate whose ECB was aborted elsewhere
    std::vector<BYTE> packet;
    WORD sequence = 0;
    bool terminate = false;
    bool sent = false;
    DWORD lastSent = 0;
    DWORD rto = kRetransmitFirstMs;
    unsigned repeats = 0;
};

struct Connection {
    WORD id = 0;       // as it travels
    WORD remoteId = 0; // as it travels
    Station* station = nullptr;
    WORD socket = 0;   // network order
    BYTE remote[12] = {}; // network, node, socket of the peer
    BYTE immediate[6] = {};
    BYTE retries = kDefaultRetries;
    bool watchdog = false;
    bool connecting = false;
    ECB* connectEcb = nullptr;
    std::vector<BYTE> connectPacket;
    DWORD connectSent = 0;
    DWORD connectRto = kRetransmitFirstMs;
    unsigned connectRepeats = 0;
    WORD sendSequence = 0;   // next sequence number to assign
    WORD receiveSequence = 0; // next one expected
    WORD remoteAllocation = 0;
    bool windowClosed = false;
    DWORD lastHeard = 0;
    DWORD lastProbe = 0;
    std::deque<Outgoing> queue;
};

struct ConnectListen {
    ECB* ecb;
    BYTE retries;
    BYTE watchdog;
};

struct Socket {
    std::deque<ECB*> ipxListen;
    std::deque<ECB*> spxListen;
    std::deque<ConnectListen> connectListen;
};

struct Delayed {
    DWORD due;
    std::vector<BYTE> packet;
    BYTE immediate[6];
};

struct Station {
    DWORD taskId = 0;
    Settings settings;
    int unicastFd = -1;
    int segmentFd = -1;
    BYTE network[4] = {};
    BYTE node[6] = {};
    sockaddr_in broadcastAddr{};
    std::vector<sockaddr_in> peers;
    std::map<WORD, Socket> sockets; // key: network order
    WORD nextDynamic = kFirstDynamic;
    std::FILE* capture = nullptr;
    std::deque<std::pair<ECB*, BYTE>> deferred; // completions due at the next relinquish
    std::deque<Delayed> delayed;
    std::vector<Delayed> reorderHeld;
    unsigned dropped = 0;
    std::map<WORD, unsigned> discarded; // by socket (network order): no listen took them
};

struct Forced {
    Op op;
    BYTE code;
    unsigned count;
    DWORD taskId;
};

struct FaultState {
    FaultRule rule;
    unsigned seen = 0;
    unsigned applied = 0;
};

struct Interface {
    std::map<DWORD, std::unique_ptr<Station>> stations;
    std::list<std::unique_ptr<Connection>> connections;
    DWORD nextTask = 1;
    WORD nextConnection = 0x2001;
    std::vector<FaultState> faults;
    std::vector<Forced> forced;
    std::deque<ECB*> esrs; // service routines due
    ktw::ipx::RelinquishHook hook = nullptr;
    bool idle = false; // the last wait found nothing to read
    unsigned busyCalls = 0; // quiet calls left that return at once after a datagram
    std::uint64_t activity = 0; // datagrams read, ECBs completed and reposted
    int waitSource = 0;         // registration with the program's one wait
    std::vector<DWORD> waitDeadlines; // announced waits, innermost last (tick counts)
    bool haveSettings = false;
    Settings nextSettings;
};

Interface& G()
{
    static Interface g;
    return g;
}

Station* FindStation(DWORD taskId)
{
    auto it = G().stations.find(taskId);
    return it == G().stations.end() ? nullptr : it->second.get();
}

bool TakeForced(Op op, DWORD taskId, BYTE* code)
{
    auto& f = G().forced;
    for (auto it = f.begin(); it != f.end(); ++it) {
        if (it->op == op && (it->taskId == 0 || it->taskId == taskId)) {
            *code = it->code;
            if (--it->count == 0) {
                f.erase(it);
            }
            return true;
        }
    }
    return false;
}

// Marks the ECB complete; its service routine runs as soon as the datagram or event that
// completed it has been handled (RunEsrs), still inside this relinquish.
void Complete(ECB* ecb, BYTE code)
{
    ++G().activity;
    ecb->completionCode = code;
    ecb->inUseFlag = 0;
    if (ecb->ESRAddress) {
        G().esrs.push_back(ecb);
    }
}

// Completion by a cancel, close, abort or end of the station, outside a relinquish: the caller
// may free the ECB at once, so its service routine is not called.
void CompleteQuiet(ECB* ecb, BYTE code)
{
    ++G().activity;
    ecb->completionCode = code;
    ecb->inUseFlag = 0;
    auto& q = G().esrs;
    q.erase(std::remove(q.begin(), q.end(), ecb), q.end());
}

void Defer(Station& st, ECB* ecb, BYTE code, BYTE inUse)
{
    ecb->inUseFlag = inUse;
    st.deferred.emplace_back(ecb, code);
}

std::size_t FragmentTotal(const ECB* ecb)
{
    std::size_t n = 0;
    for (WORD i = 0; i < ecb->fragmentCount && i < 5; ++i) {
        n += ecb->fragmentDescriptor[i].size;
    }
    return n;
}

bool FragmentsValid(const ECB* ecb, std::size_t firstAtLeast)
{
    if (ecb->fragmentCount < 1 || ecb->fragmentCount > 5) {
        return false;
    }
    if (!ecb->fragmentDescriptor[0].address || ecb->fragmentDescriptor[0].size < firstAtLeast) {
        return false;
    }
    for (WORD i = 0; i < ecb->fragmentCount; ++i) {
        if (ecb->fragmentDescriptor[i].size && !ecb->fragmentDescriptor[i].address) {
            return false;
        }
    }
    return true;
}

std::vector<BYTE> Gather(const ECB* ecb)
{
    std::vector<BYTE> out;
    for (WORD i = 0; i < ecb->fragmentCount && i < 5; ++i) {
        const BYTE* p = static_cast<const BYTE*>(ecb->fragmentDescriptor[i].address);
        out.insert(out.end(), p, p + ecb->fragmentDescriptor[i].size);
    }
    return out;
}

// Copies a packet into the ECB's fragments; false when it did not fit.
bool Scatter(ECB* ecb, const BYTE* data, std::size_t n)
{
    std::size_t at = 0;
    for (WORD i = 0; i < ecb->fragmentCount && i < 5 && at < n; ++i) {
        std::size_t take = std::min<std::size_t>(ecb->fragmentDescriptor[i].size, n - at);
        if (take) {
            std::memcpy(ecb->fragmentDescriptor[i].address, data + at, take);
        }
        at += take;
    }
    return at == n;
}

// Writes the header fields the interface fills back into the caller's first fragment.
void WriteBackHeader(ECB* ecb, const std::vector<BYTE>& packet, std::size_t n)
{
    std::memcpy(ecb->fragmentDescriptor[0].address, packet.data(), n);
}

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

// ---- capture -------------------------------------------------------------------------------

// The capture is pcapng (one Ethernet interface, an enhanced packet block per datagram), so a
// datagram the station discarded carries a comment that says so.
void CaptureBlock(std::FILE* f, std::uint32_t type, const std::vector<BYTE>& body)
{
    const std::uint32_t total = static_cast<std::uint32_t>(12 + body.size());
    std::fwrite(&type, 4, 1, f);
    std::fwrite(&total, 4, 1, f);
    std::fwrite(body.data(), body.size(), 1, f);
    std::fwrite(&total, 4, 1, f);
}

template <class T> void Append(std::vector<BYTE>& v, T value)
{
    const BYTE* b = reinterpret_cast<const BYTE*>(&value);
    v.insert(v.end(), b, b + sizeof value);
}

void AppendPadded(std::vector<BYTE>& v, const BYTE* data, std::size_t n)
{
    v.insert(v.end(), data, data + n);
    v.resize((v.size() + 3) & ~std::size_t{3});
}

void CaptureOpen(Station& st)
{
    if (st.settings.capture.empty()) {
        return;
    }
    st.capture = std::fopen(st.settings.capture.c_str(), "wb");
    if (!st.capture) {
        std::fprintf(stderr, "ipx: cannot write capture file %s\n", st.settings.capture.c_str());
        return;
    }
    std::vector<BYTE> section; // byte-order magic, version 1.0, section length unknown
    Append<std::uint32_t>(section, 0x1A2B3C4Du);
    Append<std::uint16_t>(section, 1);
    Append<std::uint16_t>(section, 0);
    Append<std::int64_t>(section, -1);
    CaptureBlock(st.capture, 0x0A0D0D0Au, section);
    std::vector<BYTE> interface; // Ethernet, snapshot length 65535, microsecond stamps
    Append<std::uint16_t>(interface, 1);
    Append<std::uint16_t>(interface, 0);
    Append<std::uint32_t>(interface, 65535);
    CaptureBlock(st.capture, 1, interface);
    std::fflush(st.capture);
}

// Writes one datagram as an Ethernet II frame; comment (or null) goes with it.
void CaptureWrite(Station& st, const BYTE* packet, std::size_t n, const char* comment = nullptr)
{
    if (!st.capture || n < kIpxHeader) {
        return;
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const std::uint64_t us = static_cast<std::uint64_t>(tv.tv_sec) * 1000000u + static_cast<std::uint64_t>(tv.tv_usec);
    BYTE eth[14];
    std::memcpy(eth, packet + 10, 6);
    std::memcpy(eth + 6, packet + 22, 6);
    eth[6] &= 0xFE; // a source MAC is never a group address
    eth[12] = 0x81;
    eth[13] = 0x37;
    std::vector<BYTE> block;
    block.reserve(64 + n);
    Append<std::uint32_t>(block, 0); // interface
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(us >> 32));
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(us));
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(n + 14));
    Append<std::uint32_t>(block, static_cast<std::uint32_t>(n + 14));
    block.insert(block.end(), eth, eth + sizeof eth);
    AppendPadded(block, packet, n);
    if (comment) {
        const std::size_t length = std::strlen(comment);
        Append<std::uint16_t>(block, 1); // opt_comment
        Append<std::uint16_t>(block, static_cast<std::uint16_t>(length));
        AppendPadded(block, reinterpret_cast<const BYTE*>(comment), length);
        Append<std::uint32_t>(block, 0); // opt_endofopt
    }
    CaptureBlock(st.capture, 6, block);
    std::fflush(st.capture);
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

// ---- SPX -----------------------------------------------------------------------------------

WORD Allocation(Station& st, Connection& c)
{
    auto it = st.sockets.find(c.socket);
    std::size_t free = it == st.sockets.end() ? 0 : it->second.spxListen.size();
    c.windowClosed = free == 0;
    return static_cast<WORD>(c.receiveSequence + free - 1);
}

std::vector<BYTE> SpxPacket(Station& st, Connection& c, BYTE cc, BYTE ds, WORD seq)
{
    std::vector<BYTE> p(kSpxHeader, 0);
    p[5] = 5;
    std::memcpy(p.data() + 6, c.remote, 12);
    StampHeader(st, p, c.socket);
    p[30] = cc;
    p[31] = ds;
    PutRaw16(p.data() + 32, c.id);
    PutRaw16(p.data() + 34, c.remoteId);
    PutBe16(p.data() + 36, seq);
    PutBe16(p.data() + 38, c.receiveSequence);
    PutBe16(p.data() + 40, Allocation(st, c));
    return p;
}

void SendAck(Station& st, Connection& c)
{
    Transmit(st, SpxPacket(st, c, SPX_CC_SYSTEM, 0, c.sendSequence), c.immediate);
}

Connection* FindConnection(WORD id)
{
    for (auto& c : G().connections) {
        if (c->id == id) {
            return c.get();
        }
    }
    return nullptr;
}

// Ends a connection: its ECBs complete with code; reportLoss also fails one receive ECB.
void DropConnection(Connection* c, BYTE code, bool reportLoss, bool quiet = false)
{
    Station& st = *c->station;
    auto Complete = [quiet](ECB* e, BYTE cc) { quiet ? CompleteQuiet(e, cc) : ::Complete(e, cc); };
    if (c->connectEcb) {
        Complete(c->connectEcb, code);
        c->connectEcb = nullptr;
    }
    for (auto& o : c->queue) {
        if (o.ecb) {
            Complete(o.ecb, code);
        }
    }
    c->queue.clear();
    if (reportLoss) {
        auto it = st.sockets.find(c->socket);
        if (it != st.sockets.end() && !it->second.spxListen.empty()) {
            ECB* e = it->second.spxListen.front();
            it->second.spxListen.pop_front();
            Complete(e, code);
        }
    }
    G().connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

void TransmitOutgoing(Station& st, Connection& c, Outgoing& o)
{
    PutBe16(o.packet.data() + 38, c.receiveSequence);
    PutBe16(o.packet.data() + 40, Allocation(st, c));
    o.sent = true;
    o.lastSent = GetTickCount();
    Transmit(st, o.packet, c.immediate);
}

// Sends what the peer's allocation allows.
void Pump(Station& st, Connection& c)
{
    for (auto& o : c.queue) {
        if (o.sent) {
            continue;
        }
        if (SeqLess(c.remoteAllocation, o.sequence)) {
            break;
        }
        TransmitOutgoing(st, c, o);
    }
}

void WindowReopened(Station& st, WORD socket)
{
    for (auto& c : G().connections) {
        if (c->station == &st && c->socket == socket && c->windowClosed && !c->connecting) {
            SendAck(st, *c);
        }
    }
}

// Handles the peer's acknowledge and allocation numbers; false when the connection ended.
bool TakeAck(Station& st, Connection* c, WORD ack, WORD alloc)
{
    if (!SeqLess(alloc, c->remoteAllocation) || c->queue.empty()) {
        c->remoteAllocation = alloc;
    }
    while (!c->queue.empty() && c->queue.front().sent && SeqLess(c->queue.front().sequence, ack)) {
        Outgoing o = std::move(c->queue.front());
        c->queue.pop_front();
        if (o.ecb) {
            Complete(o.ecb, 0);
        }
        if (o.terminate) {
            DropConnection(c, SPX_CONNECTION_TERMINATED, false);
            return false;
        }
    }
    Pump(st, *c);
    return true;
}

void SpxArrived(Station& st, Socket& sock, WORD socket, const BYTE* p, std::size_t n,
                const BYTE* fromNode)
{
    const BYTE cc = p[30];
    const BYTE ds = p[31];
    const WORD srcId = Raw16(p + 32);
    const WORD dstId = Raw16(p + 34);
    const WORD seq = Be16(p + 36);
    const WORD ack = Be16(p + 38);
    const WORD alloc = Be16(p + 40);
    const DWORD now = GetTickCount();

    if (dstId == 0xFFFF) { // connect request
        for (auto& c : G().connections) {
            if (c->station == &st && c->socket == socket && c->remoteId == srcId &&
                std::memcmp(c->remote, p + 18, 12) == 0) {
                c->lastHeard = now;
                SendAck(st, *c);
                return;
            }
        }
        if (sock.connectListen.empty()) {
            return;
        }
        ConnectListen cl = sock.connectListen.front();
        sock.connectListen.pop_front();
        auto conn = std::make_unique<Connection>();
        Connection* c = conn.get();
        c->id = G().nextConnection;
        do {
            G().nextConnection = static_cast<WORD>(G().nextConnection + 1);
        } while (G().nextConnection == 0 || G().nextConnection == 0xFFFF);
        c->remoteId = srcId;
        c->station = &st;
        c->socket = socket;
        std::memcpy(c->remote, p + 18, 12);
        std::memcpy(c->immediate, fromNode, 6);
        c->retries = cl.retries ? cl.retries : kDefaultRetries;
        c->watchdog = cl.watchdog != 0;
        c->remoteAllocation = alloc;
        c->lastHeard = now;
        c->lastProbe = now;
        G().connections.push_back(std::move(conn));
        Scatter(cl.ecb, p, n);
        std::memcpy(cl.ecb->immediateAddress, fromNode, 6);
        PutRaw16(cl.ecb->IPXWorkspace, c->id);
        Complete(cl.ecb, 0);
        SendAck(st, *c);
        return;
    }

    Connection* c = FindConnection(dstId);
    if (!c || c->station != &st || c->socket != socket) {
        if (ds == SPX_DS_TERMINATE && !(cc & SPX_CC_SYSTEM)) {
            // A terminate whose acknowledgement got lost: acknowledge it again.
            std::vector<BYTE> a(kSpxHeader, 0);
            a[5] = 5;
            std::memcpy(a.data() + 6, p + 18, 12);
            StampHeader(st, a, socket);
            a[30] = SPX_CC_SYSTEM;
            PutRaw16(a.data() + 32, dstId);
            PutRaw16(a.data() + 34, srcId);
            PutBe16(a.data() + 36, 0);
            PutBe16(a.data() + 38, static_cast<WORD>(seq + 1));
            PutBe16(a.data() + 40, static_cast<WORD>(seq + 1));
            Transmit(st, a, fromNode);
        }
        return;
    }
    if (c->connecting) {
        if (!(cc & SPX_CC_SYSTEM)) {
            return;
        }
        c->connecting = false;
        c->remoteId = srcId;
        c->remoteAllocation = alloc;
        c->lastHeard = now;
        c->lastProbe = now;
        if (c->connectEcb) {
            Complete(c->connectEcb, 0);
            c->connectEcb = nullptr;
        }
        Pump(st, *c);
        return;
    }
    if (srcId != c->remoteId) {
        return;
    }
    c->lastHeard = now;
    if (!TakeAck(st, c, ack, alloc)) {
        return;
    }
    if (cc & SPX_CC_SYSTEM) {
        if (cc & SPX_CC_ACK) {
            SendAck(st, *c);
        }
        return;
    }
    if (seq != c->receiveSequence) {
        if (SeqLess(seq, c->receiveSequence)) {
            SendAck(st, *c); // a repeat: its acknowledgement was lost
        }
        return;
    }
    if (sock.spxListen.empty()) {
        return; // no room: the peer sends again
    }
    ECB* e = sock.spxListen.front();
    sock.spxListen.pop_front();
    bool fits = Scatter(e, p, n);
    std::memcpy(e->immediateAddress, fromNode, 6);
    c->receiveSequence = static_cast<WORD>(c->receiveSequence + 1);
    SendAck(st, *c);
    Complete(e, fits ? 0 : IPX_PACKET_OVERFLOW);
    if (ds == SPX_DS_TERMINATE) {
        DropConnection(c, SPX_CONNECTION_TERMINATED, false);
    }
}

void SpxTimers(Station& st)
{
    const DWORD now = GetTickCount();
    if (G().connections.empty()) {
        return;
    }
    std::vector<Connection*> mine;
    for (auto& c : G().connections) {
        if (c->station == &st) {
            mine.push_back(c.get());
        }
    }
    for (Connection* c : mine) {
        if (c->connecting) {
            if (now - c->connectSent >= c->connectRto) {
                if (c->connectRepeats >= c->retries) {
                    DropConnection(c, SPX_CONNECTION_FAILED, false);
                    continue;
                }
                ++c->connectRepeats;
                c->connectRto = std::min(c->connectRto * 2, kRetransmitMaxMs);
                c->connectSent = now;
                Transmit(st, c->connectPacket, c->immediate);
            }
            continue;
        }
        if (c->watchdog && now - c->lastHeard >= kWatchdogAbortMs) {
            DropConnection(c, SPX_CONNECTION_FAILED, true);
            continue;
        }
        if (!c->queue.empty() && c->queue.front().sent) {
            Outgoing& o = c->queue.front();
            if (now - o.lastSent >= o.rto) {
                if (o.repeats >= c->retries) {
                    DropConnection(c, SPX_CONNECTION_FAILED, true);
                    continue;
                }
                ++o.repeats;
                o.rto = std::min(o.rto * 2, kRetransmitMaxMs);
                TransmitOutgoing(st, *c, o);
            }
        } else if (!c->queue.empty() && now - c->lastProbe >= kRetransmitMaxMs) {
            // The window stays closed: ask for the allocation again.
            c->lastProbe = now;
            Transmit(st, SpxPacket(st, *c, SPX_CC_SYSTEM | SPX_CC_ACK, 0, c->sendSequence), c->immediate);
        }
        if (c->watchdog && now - c->lastHeard >= kWatchdogProbeMs && now - c->lastProbe >= kWatchdogProbeMs) {
            c->lastProbe = now;
            Transmit(st, SpxPacket(st, *c, SPX_CC_SYSTEM | SPX_CC_ACK, 0, c->sendSequence), c->immediate);
        }
    }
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

void RunEsrs();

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

bool Service(Station& st, bool read)
{
    bool any = false;
    const DWORD now = GetTickCount();
    while (!st.deferred.empty()) {
        auto [ecb, code] = st.deferred.front();
        st.deferred.pop_front();
        Complete(ecb, code);
        any = true;
    }
    const DWORD task = st.taskId;
    RunEsrs();
    if (!FindStation(task)) {
        return any;
    }
    for (std::size_t i = 0; i < st.delayed.size();) {
        if (static_cast<std::int32_t>(now - st.delayed[i].due) >= 0) {
            Delayed d = std::move(st.delayed[i]);
            st.delayed.erase(st.delayed.begin() + static_cast<long>(i));
            Wire(st, d.packet.data(), d.packet.size(), d.immediate);
            any = true;
        } else {
            ++i;
        }
    }
    if (read) {
        bool gone = false;
        any |= ReadSocket(st, st.unicastFd, &gone);
        if (!gone && st.segmentFd >= 0) {
            any |= ReadSocket(st, st.segmentFd, &gone);
        }
        if (gone) {
            return any;
        }
    }
    SpxTimers(st);
    return any;
}

void RunEsrs()
{
    if (G().esrs.empty()) {
        return;
    }
    std::deque<ECB*> due;
    due.swap(G().esrs);
    for (ECB* e : due) {
        if (e->ESRAddress && e->inUseFlag == 0) {
            e->ESRAddress(e);
        }
    }
}

// Removes an ECB from wherever the station holds it; true when found.
bool Unpost(Station& st, ECB* ecb)
{
    for (auto it = st.deferred.begin(); it != st.deferred.end(); ++it) {
        if (it->first == ecb) {
            st.deferred.erase(it);
            return true;
        }
    }
    for (auto& [num, sock] : st.sockets) {
        for (auto* q : {&sock.ipxListen, &sock.spxListen}) {
            auto it = std::find(q->begin(), q->end(), ecb);
            if (it != q->end()) {
                q->erase(it);
                return true;
            }
        }
        for (auto it = sock.connectListen.begin(); it != sock.connectListen.end(); ++it) {
            if (it->ecb == ecb) {
                sock.connectListen.erase(it);
                return true;
            }
        }
    }
    return false;
}

void CloseSocket(Station& st, WORD socket)
{
    auto it = st.sockets.find(socket);
    if (it == st.sockets.end()) {
        return;
    }
    std::vector<Connection*> conns;
    for (auto& c : G().connections) {
        if (c->station == &st && c->socket == socket) {
            conns.push_back(c.get());
        }
    }
    for (Connection* c : conns) {
        DropConnection(c, IPX_CANCELLED, false, true);
    }
    Socket& s = it->second;
    for (ECB* e : s.ipxListen) {
        CompleteQuiet(e, IPX_CANCELLED);
    }
    for (ECB* e : s.spxListen) {
        CompleteQuiet(e, IPX_CANCELLED);
    }
    for (auto& cl : s.connectListen) {
        CompleteQuiet(cl.ecb, IPX_CANCELLED);
    }
    for (auto d = st.deferred.begin(); d != st.deferred.end();) {
        if (d->first->socketNumber == socket) {
            CompleteQuiet(d->first, IPX_CANCELLED);
            d = st.deferred.erase(d);
        } else {
            ++d;
        }
    }
    st.sockets.erase(it);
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

} // namespace

// ---- settings --------------------------------------------------------------------------------

namespace ktw::ipx {

namespace {

// Reads a number setting; a bad value is reported and the default kept.
template <class T>
void NumberSetting(const char* name, int base, unsigned long max, T* out)
{
    const char* v = std::getenv(name);
    if (!v || !*v) {
        return;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(v, &end, base);
    if (errno || *end || n > max || v[0] == '-') {
        std::fprintf(stderr, "ipx: ignoring %s=\"%s\" (not a number up to %lu)\n", name, v, max);
        return;
    }
    *out = static_cast<T>(n);
}

} // namespace

Settings Settings::FromEnvironment()
{
    Settings s;
    NumberSetting("KTW_IPX_NETWORK", 16, 0xFFFFFFFFul, &s.network);
    if (const char* v = std::getenv("KTW_IPX_ADDRESS"); v && *v) {
        s.address = v;
    }
    NumberSetting("KTW_IPX_PORT", 10, 65535, &s.port);
    NumberSetting("KTW_IPX_SEGMENT_PORT", 10, 65535, &s.segmentPort);
    if (const char* v = std::getenv("KTW_IPX_BROADCAST"); v && *v) {
        s.broadcast = v;
    }
    if (const char* v = std::getenv("KTW_IPX_PEERS"); v && *v) {
        std::string all = v;
        std::size_t i = 0;
        while (i < all.size()) {
            std::size_t j = all.find_first_of(", \t", i);
            if (j == std::string::npos) {
                j = all.size();
            }
            if (j > i) {
                s.peers.push_back(all.substr(i, j - i));
            }
            i = j + 1;
        }
    }
    if (const char* v = std::getenv("KTW_IPX_CAPTURE"); v) {
        s.capture = v;
    }
    return s;
}

void SetStationSettings(const Settings* settings)
{
    G().haveSettings = settings != nullptr;
    if (settings) {
        G().nextSettings = *settings;
    }
}

void AddFault(const FaultRule& rule) { G().faults.push_back(FaultState{rule, 0, 0}); }

void ClearFaults()
{
    G().faults.clear();
    G().forced.clear();
}

void ForceCompletion(Op op, BYTE code, unsigned count, DWORD taskId)
{
    if (count) {
        G().forced.push_back(Forced{op, code, count, taskId});
    }
}

void SetRelinquishHook(RelinquishHook hook) { G().hook = hook; }


Counts GetCounts(DWORD taskId)
{
    Counts c;
    for (auto& [id, st] : G().stations) {
        if (taskId && id != taskId) {
            continue;
        }
        ++c.stations;
        c.openSockets += static_cast<unsigned>(st->sockets.size());
        c.postedEcbs += static_cast<unsigned>(st->deferred.size());
        for (auto& [num, s] : st->sockets) {
            c.postedEcbs += static_cast<unsigned>(s.ipxListen.size() + s.spxListen.size() + s.connectListen.size());
        }
    }
    for (auto& conn : G().connections) {
        if (taskId && conn->station->taskId != taskId) {
            continue;
        }
        ++c.connections;
        c.postedEcbs += conn->connectEcb ? 1 : 0;
        for (auto& o : conn->queue) {
            c.postedEcbs += o.ecb ? 1 : 0;
        }
    }
    c.pendingEsrs = static_cast<unsigned>(G().esrs.size());
    return c;
}

unsigned DroppedCount(DWORD taskId)
{
    Station* st = FindStation(taskId);
    return st ? st->dropped : 0;
}

unsigned DiscardedCount(DWORD taskId, WORD socket)
{
    unsigned n = 0;
    for (auto& [id, st] : G().stations) {
        if (taskId == 0 || id == taskId) {
            auto it = st->discarded.find(socket);
            n += it == st->discarded.end() ? 0 : it->second;
        }
    }
    return n;
}

} // namespace ktw::ipx

// ---- the one wait ----------------------------------------------------------------------------

namespace {

void StationFds(std::vector<pollfd>& fds)
{
    for (auto& [id, st] : G().stations) {
        fds.push_back({st->unicastFd, POLLIN, 0});
        if (st->segmentFd >= 0) {
            fds.push_back({st->segmentFd, POLLIN, 0});
        }
    }
}

void Earliest(bool& any, DWORD& best, DWORD now, DWORD at)
{
    std::int32_t left = static_cast<std::int32_t>(at - now);
    DWORD ms = left > 0 ? static_cast<DWORD>(left) : 0;
    best = any ? std::min(best, ms) : ms;
    any = true;
}

// The next moment IPXRelinquishControl has work without input: a deferred completion or
// service routine, a delayed datagram, an SPX retransmission, probe or watchdog.
bool NextDue(DWORD& ms)
{
    const DWORD now = GetTickCount();
    bool any = false;
    DWORD best = 0;
    if (!G().esrs.empty()) {
        Earliest(any, best, now, now);
    }
    for (auto& [id, st] : G().stations) {
        if (!st->deferred.empty()) {
            Earliest(any, best, now, now);
        }
        for (const Delayed& d : st->delayed) {
            Earliest(any, best, now, d.due);
        }
    }
    for (auto& c : G().connections) {
        if (c->connecting) {
            Earliest(any, best, now, c->connectSent + c->connectRto);
            continue;
        }
        if (c->watchdog) {
            Earliest(any, best, now, c->lastHeard + kWatchdogAbortMs);
            Earliest(any, best, now, std::max<DWORD>(c->lastHeard + kWatchdogProbeMs, c->lastProbe + kWatchdogProbeMs));
        }
        if (!c->queue.empty()) {
            const Outgoing& o = c->queue.front();
            Earliest(any, best, now, o.sent ? o.lastSent + o.rto : c->lastProbe + kRetransmitMaxMs);
        }
    }
    ms = best;
    return any;
}

void RegisterWait()
{
    if (G().waitSource) {
        return;
    }
    ktw::WaitSource source;
    source.fds = StationFds;
    source.activity = [] { return G().activity; };
    source.nextDue = NextDue;
    G().waitSource = ktw::AddWaitSource(std::move(source));
}

} // namespace

namespace ktw::ipx {

std::uint64_t ActivityCount() { return G().activity; }

bool NextTimerDue(DWORD& ms) { return NextDue(ms); }

WaitDeadline::WaitDeadline(DWORD deadlineTick) { G().waitDeadlines.push_back(deadlineTick); }
WaitDeadline::~WaitDeadline() { G().waitDeadlines.pop_back(); }

} // namespace ktw::ipx

// ---- the interface ---------------------------------------------------------------------------

int SPXInitialize(DWORD* taskId, WORD, WORD, BYTE* majorRevision, BYTE* minorRevision, WORD* maxConnections,
                  WORD* availableConnections)
{
    if (majorRevision) {
        *majorRevision = 1;
    }
    if (minorRevision) {
        *minorRevision = 0;
    }
    if (maxConnections) {
        *maxConnections = 100;
    }
    if (availableConnections) {
        *availableConnections = 100;
    }
    if (!taskId) {
        return 0xF0;
    }
    if (*taskId && FindStation(*taskId)) {
        return SPX_INSTALLED;
    }
    auto st = std::make_unique<Station>();
    st->settings = G().haveSettings ? G().nextSettings : Settings::FromEnvironment();
    sockaddr_in bound{};
    st->unicastFd = OpenUdp(st->settings.address, st->settings.port, false, &bound);
    if (st->unicastFd < 0) {
        std::fprintf(stderr, "ipx: cannot bind %s:%u: %s\n", st->settings.address.c_str(), st->settings.port,
                     std::strerror(errno));
        return 0xF0;
    }
    if (st->settings.segmentPort) {
        st->segmentFd = OpenUdp("0.0.0.0", st->settings.segmentPort, true, nullptr);
        if (st->segmentFd < 0) {
            std::fprintf(stderr, "ipx: cannot bind the segment port %u: %s\n", st->settings.segmentPort,
                         std::strerror(errno));
        }
        st->broadcastAddr.sin_family = AF_INET;
        st->broadcastAddr.sin_port = htons(st->settings.segmentPort);
        if (inet_pton(AF_INET, st->settings.broadcast.c_str(), &st->broadcastAddr.sin_addr) != 1) {
            std::fprintf(stderr, "ipx: bad broadcast address %s\n", st->settings.broadcast.c_str());
            st->settings.segmentPort = 0;
        }
    }
    for (const auto& p : st->settings.peers) {
        sockaddr_in a{};
        if (ParseHostPort(p, &a)) {
            st->peers.push_back(a);
        } else {
            std::fprintf(stderr, "ipx: ignoring peer \"%s\" (not a.b.c.d:port)\n", p.c_str());
        }
    }
    BYTE net[4] = {static_cast<BYTE>(st->settings.network >> 24), static_cast<BYTE>(st->settings.network >> 16),
                   static_cast<BYTE>(st->settings.network >> 8), static_cast<BYTE>(st->settings.network)};
    std::memcpy(st->network, net, 4);
    NodeFromAddr(bound, st->node);
    CaptureOpen(*st);
    st->taskId = G().nextTask++;
    *taskId = st->taskId;
    G().stations[st->taskId] = std::move(st);
    RegisterWait();
    return SPX_INSTALLED;
}

int IPXSPXDeinit(DWORD taskId)
{
    Station* st = FindStation(taskId);
    if (!st) {
        return 0xFF;
    }
    while (!st->sockets.empty()) {
        CloseSocket(*st, st->sockets.begin()->first);
    }
    while (!st->deferred.empty()) {
        CompleteQuiet(st->deferred.front().first, IPX_CANCELLED);
        st->deferred.pop_front();
    }
    if (st->unicastFd >= 0) {
        close(st->unicastFd);
    }
    if (st->segmentFd >= 0) {
        close(st->segmentFd);
    }
    if (st->capture) {
        std::fclose(st->capture);
    }
    G().stations.erase(taskId);
    if (G().stations.empty() && G().waitSource) {
        ktw::RemoveWaitSource(G().waitSource);
        G().waitSource = 0;
    }
    return 0;
}

int IPXOpenSocket(DWORD taskId, WORD* socket, BYTE)
{
    Station* st = FindStation(taskId);
    if (!st || !socket) {
        return IPX_SOCKET_TABLE_FULL;
    }
    BYTE forced;
    if (TakeForced(Op::OpenSocket, taskId, &forced) && forced != 0 && forced != IPX_SOCKET_ALREADY_OPEN) {
        return forced;
    }
    if (*socket == 0) {
        for (int tries = 0; tries < 0x4000; ++tries) {
            WORD s = st->nextDynamic;
            st->nextDynamic = static_cast<WORD>(s == 0x7FFF ? kFirstDynamic : s + 1);
            WORD net = htons(s);
            if (!st->sockets.count(net)) {
                st->sockets[net];
                *socket = net;
                return 0;
            }
        }
        return IPX_SOCKET_TABLE_FULL;
    }
    if (st->sockets.count(*socket)) {
        return IPX_SOCKET_ALREADY_OPEN;
    }
    st->sockets[*socket];
    return 0;
}

void IPXCloseSocket(DWORD taskId, WORD socket)
{
    if (Station* st = FindStation(taskId)) {
        CloseSocket(*st, socket);
    }
}

int IPXGetLocalTarget(DWORD taskId, const BYTE* destination, BYTE* immediateAddress, int* transportTime)
{
    Station* st = FindStation(taskId);
    BYTE forced;
    if (!st || !destination || !immediateAddress) {
        return IPX_NO_PATH;
    }
    if (TakeForced(Op::LocalTarget, taskId, &forced) && forced != 0) {
        return forced;
    }
    // One flat tunnel: every node is reached directly, one tick away.
    std::memcpy(immediateAddress, destination + 4, 6);
    if (transportTime) {
        *transportTime = 1;
    }
    return 0;
}

void IPXGetInternetworkAddress(DWORD taskId, BYTE* address)
{
    Station* st = FindStation(taskId);
    if (!address) {
        return;
    }
    if (!st) {
        std::memset(address, 0, 10);
        return;
    }
    std::memcpy(address, st->network, 4);
    std::memcpy(address + 4, st->node, 6);
}

void IPXSendPacket(DWORD taskId, ECB* ecb)
{
    Station* st = FindStation(taskId);
    if (!st || !ecb) {
        if (ecb) {
            ecb->completionCode = IPX_SOCKET_NOT_OPEN;
            ecb->inUseFlag = 0;
        }
        return;
    }
    BYTE forced;
    if (TakeForced(Op::Send, taskId, &forced)) {
        Defer(*st, ecb, forced, IPX_INUSE_SENDING);
        return;
    }
    if (!st->sockets.count(ecb->socketNumber)) {
        Defer(*st, ecb, IPX_SOCKET_NOT_OPEN, IPX_INUSE_SENDING);
        return;
    }
    std::size_t total = FragmentTotal(ecb);
    if (!FragmentsValid(ecb, kIpxHeader) || total > kMaxPacket) {
        Defer(*st, ecb, IPX_PACKET_OVERFLOW, IPX_INUSE_SENDING);
        return;
    }
    std::vector<BYTE> p = Gather(ecb);
    StampHeader(*st, p, ecb->socketNumber);
    WriteBackHeader(ecb, p, kIpxHeader);
    Transmit(*st, std::move(p), ecb->immediateAddress);
    Defer(*st, ecb, 0, IPX_INUSE_SENDING);
}

int IPXListenForPacket(DWORD taskId, ECB* ecb)
{
    Station* st = FindStation(taskId);
    if (!st || !ecb) {
        return IPX_SOCKET_NOT_OPEN;
    }
    BYTE forced;
    if (TakeForced(Op::Listen, taskId, &forced)) {
        Defer(*st, ecb, forced, IPX_INUSE_LISTENING);
        return 0;
    }
    auto it = st->sockets.find(ecb->socketNumber);
    if (it == st->sockets.end()) {
        ecb->completionCode = IPX_SOCKET_NOT_OPEN;
        ecb->inUseFlag = 0;
        return IPX_SOCKET_NOT_OPEN;
    }
    if (!FragmentsValid(ecb, kIpxHeader)) {
        Defer(*st, ecb, IPX_PACKET_OVERFLOW, IPX_INUSE_LISTENING);
        return 0;
    }
    ecb->inUseFlag = IPX_INUSE_LISTENING;
    ecb->completionCode = 0;
    it->second.ipxListen.push_back(ecb);
    ++G().activity;
    return 0;
}

int IPXCancelEvent(DWORD taskId, ECB* ecb)
{
    Station* st = FindStation(taskId);
    if (!st || !ecb) {
        return IPX_ECB_NOT_IN_USE;
    }
    BYTE forced;
    if (TakeForced(Op::Cancel, taskId, &forced)) {
        return forced;
    }
    if (!ecb->inUseFlag) {
        return IPX_ECB_NOT_IN_USE;
    }
    if (Unpost(*st, ecb)) {
        CompleteQuiet(ecb, IPX_CANCELLED);
        return 0;
    }
    // Held by a connection (a send, connect or terminate under way): cannot be cancelled.
    return IPX_CANNOT_CANCEL;
}

void IPXRelinquishControl()
{
    if (G().hook) {
        G().hook();
    }
    // After a wait that found nothing, the sockets are asked only by the next wait: an idle
    // caller then makes one system call per millisecond.
    const bool waiting = !ktw::TestClockActive();
    const bool read = !(waiting && G().idle);
    bool any = !G().esrs.empty();
    static std::vector<DWORD> ids; // kept between calls: an idle call allocates nothing
    ids.clear();
    for (auto& [id, st] : G().stations) {
        ids.push_back(id);
    }
    for (DWORD id : ids) {
        if (Station* st = FindStation(id)) {
            any |= Service(*st, read);
        }
    }
    G().idle = false;
    if (!any && waiting && G().busyCalls > 0) {
        --G().busyCalls; // still busy with the last datagrams: no sleep
    } else if (!any && waiting) {
        // Inside a wait msglib announced, sleep until input, the next SPX timer or that
        // wait's deadline; elsewhere look for a millisecond, as the caller polls again.
        int timeout = 1;
        if (!G().waitDeadlines.empty()) {
            bool due = false;
            DWORD ms = 0;
            Earliest(due, ms, GetTickCount(), G().waitDeadlines.back());
            DWORD timer = 0;
            if (NextDue(timer)) {
                ms = std::min(ms, timer);
            }
            timeout = static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF));
        }
        if (ktw::PollWaitSources(timeout, {}, G().waitSource) || timeout > 1) {
            for (DWORD id : ids) {
                if (Station* st = FindStation(id)) {
                    any |= Service(*st, true);
                }
            }
        } else {
            G().idle = true;
        }
    }
    RunEsrs();
}

int SPXEstablishConnection(DWORD taskId, BYTE retryCount, BYTE watchdog, WORD* connectionId, ECB* ecb)
{
    Station* st = FindStation(taskId);
    if (!st || !ecb || !connectionId) {
        return SPX_INVALID_CONNECTION;
    }
    if (!FragmentsValid(ecb, kSpxHeader) || FragmentTotal(ecb) > kMaxPacket) {
        return IPX_PACKET_OVERFLOW;
    }
    if (!st->sockets.count(ecb->socketNumber)) {
        return IPX_SOCKET_NOT_OPEN;
    }
    auto conn = std::make_unique<Connection>();
    Connection* c = conn.get();
    c->id = G().nextConnection;
    do {
        G().nextConnection = static_cast<WORD>(G().nextConnection + 1);
    } while (G().nextConnection == 0 || G().nextConnection == 0xFFFF);
    c->station = st;
    c->socket = ecb->socketNumber;
    c->retries = retryCount ? retryCount : kDefaultRetries;
    c->watchdog = watchdog != 0;
    c->connecting = true;
    const BYTE* hdr = static_cast<const BYTE*>(ecb->fragmentDescriptor[0].address);
    std::memcpy(c->remote, hdr + 6, 12);
    std::memcpy(c->immediate, ecb->immediateAddress, 6);
    c->remoteId = 0xFFFF;
    *connectionId = c->id;
    ecb->inUseFlag = IPX_INUSE_SPX;
    ecb->completionCode = 0;
    BYTE forced;
    if (TakeForced(Op::Establish, taskId, &forced)) {
        Defer(*st, ecb, forced, IPX_INUSE_SPX);
        return 0;
    }
    std::vector<BYTE> p = SpxPacket(*st, *c, SPX_CC_SYSTEM | SPX_CC_ACK, 0, 0);
    p[5] = 5;
    PutBe16(p.data() + 38, 0);
    WriteBackHeader(ecb, p, kSpxHeader);
    c->connectEcb = ecb;
    c->connectPacket = p;
    c->connectSent = GetTickCount();
    G().connections.push_back(std::move(conn));
    Transmit(*st, p, c->immediate);
    return 0;
}

void SPXListenForConnection(DWORD taskId, BYTE retryCount, BYTE watchdog, ECB* ecb)
{
    Station* st = FindStation(taskId);
    if (!st || !ecb) {
        return;
    }
    auto it = st->sockets.find(ecb->socketNumber);
    if (it == st->sockets.end()) {
        ecb->completionCode = IPX_SOCKET_NOT_OPEN;
        ecb->inUseFlag = 0;
        return;
    }
    if (!FragmentsValid(ecb, kSpxHeader)) {
        Defer(*st, ecb, IPX_PACKET_OVERFLOW, IPX_INUSE_SPX);
        return;
    }
    ecb->inUseFlag = IPX_INUSE_SPX;
    ecb->completionCode = 0;
    it->second.connectListen.push_back(ConnectListen{ecb, retryCount, watchdog});
}

void SPXListenForSequencedPacket(DWORD taskId, ECB* ecb)
{
    Station* st = FindStation(taskId);
    if (!st || !ecb) {
        return;
    }
    BYTE forced;
    if (TakeForced(Op::SpxListen, taskId, &forced)) {
        Defer(*st, ecb, forced, IPX_INUSE_SPX);
        return;
    }
    auto it = st->sockets.find(ecb->socketNumber);
    if (it == st->sockets.end()) {
        ecb->completionCode = IPX_SOCKET_NOT_OPEN;
        ecb->inUseFlag = 0;
        return;
    }
    if (!FragmentsValid(ecb, kSpxHeader)) {
        Defer(*st, ecb, IPX_PACKET_OVERFLOW, IPX_INUSE_SPX);
        return;
    }
    ecb->inUseFlag = IPX_INUSE_SPX;
    ecb->completionCode = 0;
    it->second.spxListen.push_back(ecb);
    ++G().activity;
    WindowReopened(*st, ecb->socketNumber);
}

namespace {

void QueueSequenced(DWORD taskId, WORD connectionId, ECB* ecb, bool terminate)
{
    Station* st = FindStation(taskId);
    if (!ecb) {
        return;
    }
    if (!st) {
        ecb->completionCode = SPX_INVALID_CONNECTION;
        ecb->inUseFlag = 0;
        return;
    }
    BYTE forced;
    if (TakeForced(terminate ? Op::Terminate : Op::SpxSend, taskId, &forced)) {
        Defer(*st, ecb, forced, IPX_INUSE_SPX);
        return;
    }
    Connection* c = FindConnection(connectionId);
    if (!c || c->station != st || c->connecting) {
        Defer(*st, ecb, SPX_INVALID_CONNECTION, IPX_INUSE_SPX);
        return;
    }
    if (!FragmentsValid(ecb, kSpxHeader) || FragmentTotal(ecb) > kMaxPacket) {
        Defer(*st, ecb, IPX_PACKET_OVERFLOW, IPX_INUSE_SPX);
        return;
    }
    std::vector<BYTE> data = Gather(ecb);
    const BYTE* callerHeader = data.data();
    BYTE cc = static_cast<BYTE>(SPX_CC_ACK | (callerHeader[30] & (SPX_CC_ATTENTION | SPX_CC_EOM)));
    BYTE ds = terminate ? SPX_DS_TERMINATE : callerHeader[31];
    Outgoing o;
    o.ecb = ecb;
    o.terminate = terminate;
    o.sequence = c->sendSequence;
    c->sendSequence = static_cast<WORD>(c->sendSequence + 1);
    o.packet = SpxPacket(*st, *c, cc, ds, o.sequence);
    if (!terminate) {
        o.packet.insert(o.packet.end(), data.begin() + kSpxHeader, data.end());
        PutBe16(o.packet.data() + 2, static_cast<WORD>(o.packet.size()));
    }
    WriteBackHeader(ecb, o.packet, kSpxHeader);
    ecb->inUseFlag = IPX_INUSE_SPX;
    ecb->completionCode = 0;
    c->queue.push_back(std::move(o));
    Pump(*st, *c);
}

} // namespace

void SPXSendSequencedPacket(DWORD taskId, WORD connectionId, ECB* ecb)
{
    QueueSequenced(taskId, connectionId, ecb, false);
}

void SPXTerminateConnection(DWORD taskId, WORD connectionId, ECB* ecb)
{
    QueueSequenced(taskId, connectionId, ecb, true);
}

void SPXAbortConnection(WORD connectionId)
{
    if (Connection* c = FindConnection(connectionId)) {
        DropConnection(c, SPX_CONNECTION_FAILED, false, true);
    }
}
