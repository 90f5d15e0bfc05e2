// The registry of wait sources and the one poll() over them.
#include "platform/win/waitsources.h"

#include <cerrno>
#include <map>

namespace ktw {
namespace {

// One registered source with the memory of its last readiness: while readyUnseen is set and its
// activity still equals readyAt, waits leave its descriptors out.
struct Entry {
    WaitSource source;
    bool readyUnseen = false;    // found ready; its input not yet taken
    std::uint64_t readyAt = 0;   // its activity when found ready
};

std::map<int, Entry> g_sources;
int g_nextId = 1;
WaitPoller g_poller;
int g_pollDepth = 0; // a poller running the toolkit's handlers may wait again inside
std::uint64_t g_readyCount = 0;

// A source without an activity function reads as 0 each time, so once found ready it stays out of
// waits until it polls as own.
std::uint64_t ActivityOf(const Entry& e) { return e.source.activity ? e.source.activity() : 0; }

} // namespace

int AddWaitSource(WaitSource source)
{
    // Ids start at 1 because 0 marks the extra descriptors and means no own source in
    // PollWaitSources.
    int id = g_nextId++;
    g_sources[id] = Entry { std::move(source) };
    return id;
}

void RemoveWaitSource(int id) { g_sources.erase(id); }
std::size_t WaitSourceCount() { return g_sources.size(); }
void ResetWaitSources() { g_sources.clear(); }
void SetWaitPoller(WaitPoller poller) { g_poller = std::move(poller); }

bool NextWaitSourceDue(DWORD& ms)
{
    bool any = false;
    for (auto& [id, e] : g_sources) {
        DWORD due = 0;
        if (e.source.nextDue && e.source.nextDue(due)) {
            // The first deadline replaces whatever the caller had in ms, and later ones can just
            // lower it: 50 then 20 gives 20. With no deadline ms stays as it was.
            ms = any ? std::min(ms, due) : due;
            any = true;
        }
    }
    return any;
}

std::uint64_t WaitSourceReadyCount() { return g_readyCount; }

std::uint64_t WaitSourceActivity()
{
    std::uint64_t sum = 0;
    for (auto& [id, e] : g_sources) {
        sum += ActivityOf(e);
    }
    return sum;
}

bool PollWaitSources(int timeoutMs, std::span<pollfd> extra, int own)
{
    static std::vector<pollfd> outerFds; // kept between calls: an idle wait allocates nothing
    static std::vector<int> outerOwners;
    std::vector<pollfd> innerFds;
    std::vector<int> innerOwners;
    // A nested call needs its own vectors, since the poll still running outside holds a pointer
    // into the static ones.
    std::vector<pollfd>& fds = g_pollDepth ? innerFds : outerFds;
    std::vector<int>& owners = g_pollDepth ? innerOwners : outerOwners; // source id of each descriptor (0: extra)
    fds.clear();
    owners.clear();
    for (auto& [id, e] : g_sources) {
        if (id != own && e.readyUnseen && ActivityOf(e) == e.readyAt) {
            continue;
        }
        e.readyUnseen = false;
        if (e.source.fds) {
            std::size_t before = fds.size();
            e.source.fds(fds);
            owners.resize(fds.size(), id);
            for (std::size_t i = before; i < fds.size(); ++i) {
                fds[i].revents = 0;
            }
        }
    }
    // Descriptors below this index belong to sources, those from it on are copies of extra in the
    // same order.
    std::size_t first = fds.size();
    for (pollfd& p : extra) {
        p.revents = 0;
        fds.push_back(p);
        owners.push_back(0);
    }
    int n = 0;
    // With no descriptors a nonzero time-out still goes to the poller, as a plain sleep; with a
    // zero time-out there is nothing to do.
    if (!fds.empty() || timeoutMs != 0) {
        ++g_pollDepth;
        n = g_poller ? g_poller(fds.data(), fds.size(), timeoutMs) : poll(fds.data(), fds.size(), timeoutMs);
        --g_pollDepth;
    }
    if (n <= 0) {
        return false; // time-out, or a signal: the caller looks again
    }
    for (std::size_t i = 0; i < first; ++i) {
        if (fds[i].revents) {
            // The source is looked up again by id because handlers run by the poller may have
            // removed it. One that a nested wait already marked, or that has several ready
            // descriptors, is counted once.
            auto it = g_sources.find(owners[i]);
            if (it != g_sources.end() && !it->second.readyUnseen) {
                it->second.readyUnseen = true;
                it->second.readyAt = ActivityOf(it->second);
                ++g_readyCount;
            }
        }
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        extra[i].revents = fds[first + i].revents;
    }
    return true;
}

} // namespace ktw
