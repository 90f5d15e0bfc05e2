// What the program's one wait sleeps on: descriptors that bring input (IPX sockets, the
// display), each with a count of the input taken from it and an optional next deadline
// (SPX timers). The message loop and IPXRelinquishControl both wait here, in one poll().
#pragma once
#include "platform/win/ticks.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <poll.h>

namespace ktw {

struct WaitSource {
    // Descriptors to poll for input (appended to the vector).
    std::function<void(std::vector<pollfd>&)> fds;
    // Rises whenever the source's input is taken. A source found ready is left out of later
    // waits until this moves, so input nobody reads yet (in a dialog) cannot make a wait spin.
    std::function<std::uint64_t()> activity;
    // Milliseconds from now to the source's next deadline (0: due now); false when none.
    std::function<bool(DWORD& ms)> nextDue;
};

int AddWaitSource(WaitSource source); // answers an id for RemoveWaitSource
void RemoveWaitSource(int id);
std::size_t WaitSourceCount();

// The earliest deadline of the sources, in milliseconds from now; false when none has one.
bool NextWaitSourceDue(DWORD& ms);
// The sum of the sources' activity counts: a change means input was taken.
std::uint64_t WaitSourceActivity();
// Rises each time a wait finds a source ready that was not found ready before: input came
// that someone has to take. The outermost message loop gives its idle handler another pass
// when a wait ends so, since no window message comes for that input.
std::uint64_t WaitSourceReadyCount();

// One poll() on the sources' descriptors and on extra (whose revents it fills), for at most
// timeoutMs (-1: until input). Answers whether a descriptor became ready. The source own (its
// id) is polled even when found ready before: the source itself is looking for its input.
bool PollWaitSources(int timeoutMs, std::span<pollfd> extra = {}, int own = 0);

// The poll() that PollWaitSources makes, with poll()'s contract. The renderer puts its
// toolkit's wait there, so that the program sleeps in one wait that also serves the desktop.
using WaitPoller = std::function<int(pollfd* fds, nfds_t count, int timeoutMs)>;
void SetWaitPoller(WaitPoller poller); // empty: poll()

// Removes every source; for tests.
void ResetWaitSources();

} // namespace ktw
