// Waiting in real time for what another thread or process does: a condition looked at
// again and again, under a limit, never a pause of a guessed length.
#pragma once
#include <algorithm>
#include <chrono>
#include <thread>

namespace ktwtest {

// The limit of a wait that a working program ends well before: room for a loaded machine
// and a sanitizer build; reached only when something is broken.
inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// Looks at done() until it holds or limit has passed, running step() between the looks
// (what lets the awaited thing happen: a pass of the message loop, the IPX layer given
// control). Answers the last look, so a condition that comes true as time runs out counts.
template <class Done, class Step>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit, Step&& step)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return done();
        }
        step();
    }
    return true;
}

// The same with nothing to run meanwhile: between looks the thread gives way, a millisecond
// at first and at most ten, so that the other side runs and an early answer is seen early.
template <class Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit)
{
    auto pause = std::chrono::milliseconds(1);
    return WaitUntil(done, limit, [&pause] {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    });
}

} // namespace ktwtest
