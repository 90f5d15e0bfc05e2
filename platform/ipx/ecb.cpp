// ECBs and the event service: completion and deferred completion, the fragments of an ECB,
// the stations' service inside IPXRelinquishControl with the event service routines, the
// registration with the program's one wait, and IPX sends, listens and cancels.
#include "platform/ipx/internal.h"

#include <poll.h>

#include <algorithm>

#include "platform/win/waitsources.h"

namespace ktw::ipx::internal {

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

} // namespace ktw::ipx::internal

using namespace ktw::ipx::internal;

namespace ktw::ipx {

std::uint64_t ActivityCount() { return G().activity; }

bool NextTimerDue(DWORD& ms) { return NextDue(ms); }

WaitDeadline::WaitDeadline(DWORD deadlineTick) { G().waitDeadlines.push_back(deadlineTick); }
WaitDeadline::~WaitDeadline() { G().waitDeadlines.pop_back(); }

} // namespace ktw::ipx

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
