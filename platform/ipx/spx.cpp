// SPX: connections over IPX with sequence, acknowledge and allocation numbers, retransmission
// and the watchdog, and the SPX calls of the interface.
#include "platform/ipx/internal.h"

#include <algorithm>

namespace ktw::ipx::internal {

// Gives the highest sequence number the peer may send now. With receiveSequence 5 and two listens
// posted the answer is 6, allowing packets 5 and 6; with no listen it is 4, which allows nothing
// new. It also records in windowClosed whether the window was last announced shut, which
// WindowReopened relies on.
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
    // These 12 octets are the destination network, node and socket, at offsets 6 to 17 of the
    // header.
    std::memcpy(p.data() + 6, c.remote, 12);
    StampHeader(st, p, c.socket);
    p[30] = cc;
    p[31] = ds;
    // Connection ids are copied as they travel, without a byte swap, and compared in the same form
    // on arrival; the three counters after them are big-endian.
    PutRaw16(p.data() + 32, c.id);
    PutRaw16(p.data() + 34, c.remoteId);
    PutBe16(p.data() + 36, seq);
    PutBe16(p.data() + 38, c.receiveSequence);
    PutBe16(p.data() + 40, Allocation(st, c));
    return p;
}

// Carries the current sendSequence without using it up, so system packets take no place in the
// data sequence. The same packet also announces the current allocation. The ACK bit is left clear,
// so the peer does not answer it.
void SendAck(Station& st, Connection& c)
{
    Transmit(st, SpxPacket(st, c, SPX_CC_SYSTEM, 0, c.sendSequence), c.immediate);
}

// Ids come from one counter shared by all stations, so a caller that needs a connection of its own
// station has to check that itself.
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
void DropConnection(Connection* c, BYTE code, bool reportLoss, bool quiet)
{
    Station& st = *c->station;
    // quiet selects CompleteQuiet for every ECB ended here; calls that cancel or abort use it,
    // while timers and arriving packets use the ordinary completion.
    auto Complete = [quiet](ECB* e, BYTE cc) { quiet ? CompleteQuiet(e, cc) : internal::Complete(e, cc); };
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
        // Receive listens belong to the socket rather than to a connection, so one is taken from
        // the front to carry the loss to the program. With none posted, nothing reports it here.
        auto it = st.sockets.find(c->socket);
        if (it != st.sockets.end() && !it->second.spxListen.empty()) {
            ECB* e = it->second.spxListen.front();
            it->second.spxListen.pop_front();
            Complete(e, code);
        }
    }
    // Destroys the connection, so c must not be used after this call; callers return or continue
    // at once.
    G().connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
}

void TransmitOutgoing(Station& st, Connection& c, Outgoing& o)
{
    // The acknowledge and allocation numbers are refreshed at each transmission, since packets may
    // have arrived or listens been posted after this one was queued. Its sequence number never
    // changes.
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
        // The queue is in sequence order, so the first packet beyond the allocation ends the pass.
        // With a remote allocation of 6, packets 5 and 6 go out and 7 waits.
        if (SeqLess(c.remoteAllocation, o.sequence)) {
            break;
        }
        TransmitOutgoing(st, c, o);
    }
}

void WindowReopened(Station& st, WORD socket)
{
    for (auto& c : G().connections) {
        // Only connections that last announced a closed window need this. SendAck recomputes the
        // allocation and so clears windowClosed, which keeps further listens from each sending
        // another packet. A connection still being set up has no peer id to address yet.
        if (c->station == &st && c->socket == socket && c->windowClosed && !c->connecting) {
            SendAck(st, *c);
        }
    }
}

// Handles the peer's acknowledge and allocation numbers; false when the connection ended.
bool TakeAck(Station& st, Connection* c, WORD ack, WORD alloc)
{
    // While packets are queued the allocation may only move forward: after 6, a late datagram
    // carrying 4 is ignored. With an empty queue any value is taken.
    if (!SeqLess(alloc, c->remoteAllocation) || c->queue.empty()) {
        c->remoteAllocation = alloc;
    }
    // The acknowledge number is the next sequence the peer expects, so 7 completes packets 5 and 6
    // but not 7. Packets not yet sent are never completed by it.
    while (!c->queue.empty() && c->queue.front().sent && SeqLess(c->queue.front().sequence, ack)) {
        // The entry leaves the queue before its ECB completes; otherwise DropConnection below
        // would complete a terminate's ECB a second time.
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
    // Both the new allocation and the shorter queue are in place by now, so waiting packets can go
    // out.
    Pump(st, *c);
    return true;
}

// Sorts a packet into one of three cases: a connect request (destination id 0xFFFF), the answer to
// a connect of our own, or traffic on an established connection. For the last, acknowledgements
// are handled before the data, because they may end the connection.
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
            // The same remote id and address mean a repeated request whose answer did not arrive.
            // It is answered again without using up another listen or making a second connection.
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
        // 0xFFFF is skipped because it marks a connect request on the wire, and 0 is skipped too:
        // after 0xFFFE the next id is 1.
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
        // This system packet is the answer the connecting side waits for; it learns our id from
        // the source id field.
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
            // The two ids are swapped from the packet received, so the peer finds its own
            // connection by the destination id and accepts the source id.
            PutRaw16(a.data() + 32, dstId);
            PutRaw16(a.data() + 34, srcId);
            PutBe16(a.data() + 36, 0);
            // A terminate with sequence 9 is answered with 10, because the sender completes only
            // packets below the acknowledge number.
            PutBe16(a.data() + 38, static_cast<WORD>(seq + 1));
            PutBe16(a.data() + 40, static_cast<WORD>(seq + 1));
            Transmit(st, a, fromNode);
        }
        return;
    }
    if (c->connecting) {
        // Only a system packet finishes the setup. Anything else is dropped unacknowledged, as the
        // peer's id is not yet recorded.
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
    // On false the connection has been destroyed, so nothing after this may touch c.
    if (!TakeAck(st, c, ack, alloc)) {
        return;
    }
    if (cc & SPX_CC_SYSTEM) {
        // Only a packet that asks for it is answered. As SendAck sets no ACK bit, two stations
        // cannot keep acknowledging each other's acknowledgements.
        if (cc & SPX_CC_ACK) {
            SendAck(st, *c);
        }
        return;
    }
    // Packets are taken strictly in order. One that is ahead of the expected number is dropped
    // without an answer and has to be sent again.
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
    // The listen is removed and the sequence advanced before the acknowledgement is built, because
    // both feed its numbers. With receiveSequence 5 and two listens, the peer gets acknowledge 6
    // and allocation 6.
    c->receiveSequence = static_cast<WORD>(c->receiveSequence + 1);
    SendAck(st, *c);
    // A packet too large for the fragments is still acknowledged, so it is not sent again; the ECB
    // reports the overflow instead.
    Complete(e, fits ? 0 : IPX_PACKET_OVERFLOW);
    // The terminate has already used a receive listen and been acknowledged; what is still queued
    // for sending now completes with 0xEC.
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
    // Pointers are copied out first because DropConnection removes entries from the shared list
    // during the pass.
    std::vector<Connection*> mine;
    for (auto& c : G().connections) {
        if (c->station == &st) {
            mine.push_back(c.get());
        }
    }
    for (Connection* c : mine) {
        if (c->connecting) {
            // The unsigned difference stays right when the tick count wraps: sent at 0xFFFFFFF0
            // and now 0x10 gives 32 ms.
            if (now - c->connectSent >= c->connectRto) {
                // retries counts repeats, not transmissions: with 3 the request goes out four
                // times, and the next expiry fails the connection. The wait doubles each time up
                // to kRetransmitMaxMs.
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
            // reportLoss is set, so a program that only has a receive listen posted still learns
            // of the loss, through 0xED.
            DropConnection(c, SPX_CONNECTION_FAILED, true);
            continue;
        }
        if (!c->queue.empty() && c->queue.front().sent) {
            // Only the oldest unacknowledged packet is timed and repeated. Later ones get their
            // turn when they reach the front of the queue.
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
            // The ACK bit makes the peer reply with its current allocation. Without this, a lost
            // window announcement would leave the queued packets waiting, since unsent packets
            // have no retransmission timer.
            Transmit(st, SpxPacket(st, *c, SPX_CC_SYSTEM | SPX_CC_ACK, 0, c->sendSequence), c->immediate);
        }
        // Both the silence and the time since the last probe must reach the limit; otherwise a
        // silent peer would be probed on every pass. lastProbe is shared with the window probe
        // above, so a recent one of those postpones this.
        if (c->watchdog && now - c->lastHeard >= kWatchdogProbeMs && now - c->lastProbe >= kWatchdogProbeMs) {
            c->lastProbe = now;
            Transmit(st, SpxPacket(st, *c, SPX_CC_SYSTEM | SPX_CC_ACK, 0, c->sendSequence), c->immediate);
        }
    }
}

} // namespace ktw::ipx::internal

using namespace ktw::ipx::internal;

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
    // The connection is owned locally until it is pushed onto the shared list, so the forced path
    // below returns without leaving one behind.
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
    // SpxPacket writes this as the destination id, and 0xFFFF there is what makes the packet a
    // connect request.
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
    // Repeats send this stored copy unchanged. The listening side sees the same source id and
    // address, and so recognises them as one request.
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
        // The result is stored in the ECB at once instead of going through Defer, so the caller
        // can read it on return.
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
    // The retry count and watchdog flag wait with the listen and are applied to the connection
    // that a request creates; a retry count of 0 then becomes kDefaultRetries.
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
    // The listen has to be in the queue before WindowReopened runs, because the allocation
    // announced there counts posted listens.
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
    // A connection still being set up is refused like an unknown one: the peer's id, which goes
    // into the packet header, is not known yet.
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
    // From the caller's control octet only the attention and end-of-message bits survive, and ACK
    // is always added: 0x90 becomes 0x50. The system bit is removed, since the receiver would
    // otherwise not treat the packet as data.
    BYTE cc = static_cast<BYTE>(SPX_CC_ACK | (callerHeader[30] & (SPX_CC_ATTENTION | SPX_CC_EOM)));
    BYTE ds = terminate ? SPX_DS_TERMINATE : callerHeader[31];
    Outgoing o;
    o.ecb = ecb;
    o.terminate = terminate;
    // The number is assigned on queueing, even while the window is closed, so packets travel in
    // the order of the calls.
    o.sequence = c->sendSequence;
    c->sendSequence = static_cast<WORD>(c->sendSequence + 1);
    o.packet = SpxPacket(*st, *c, cc, ds, o.sequence);
    if (!terminate) {
        o.packet.insert(o.packet.end(), data.begin() + kSpxHeader, data.end());
        // SpxPacket built only the header, so the length is set again once the data is appended:
        // 100 octets of data give 142. A terminate stays a bare header, whatever the caller's
        // fragments hold.
        PutBe16(o.packet.data() + 2, static_cast<WORD>(o.packet.size()));
    }
    WriteBackHeader(ecb, o.packet, kSpxHeader);
    ecb->inUseFlag = IPX_INUSE_SPX;
    ecb->completionCode = 0;
    c->queue.push_back(std::move(o));
    // Sends at once if the window allows; otherwise the packet stays queued until TakeAck sees a
    // larger allocation.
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
    // An unknown id does nothing, so aborting a connection that has already ended is harmless.
    if (Connection* c = FindConnection(connectionId)) {
        DropConnection(c, SPX_CONNECTION_FAILED, false, true);
    }
}
