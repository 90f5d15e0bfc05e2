// What the tests steer and read: the fault rules, forced completions, the relinquish hook and
// the counts of what the stations hold, dropped and discarded.
#include "platform/ipx/internal.h"

namespace ktw::ipx::internal {

// Works on lists in the shared Interface: the tests add fault rules and forced completions, and
// the driver uses them up. TakeForced scans in the order of adding and takes the first entry with
// the same op whose task is 0 or the caller's; an entry with count 2 answers two calls and is then
// erased. The counting functions only read, and a task id of 0 means every station.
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

} // namespace ktw::ipx::internal

using namespace ktw::ipx::internal;

namespace ktw::ipx {

void AddFault(const FaultRule& rule) { G().faults.push_back(FaultState{rule, 0, 0}); }

void ClearFaults()
{
    // Packets a rule has already delayed or held back stay with their stations.
    G().faults.clear();
    G().forced.clear();
}

void ForceCompletion(Op op, BYTE code, unsigned count, DWORD taskId)
{
    // A zero count would be stepped past zero in TakeForced and the entry would go on matching.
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
    // Counted for the whole interface, even when taskId names one station.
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
            // The key is the packet's two raw bytes as Discard stores them, not the number in host
            // order.
            auto it = st->discarded.find(socket);
            n += it == st->discarded.end() ? 0 : it->second;
        }
    }
    return n;
}

} // namespace ktw::ipx
