// Waiting for a condition in the library's tests: true as soon as done() holds, false when it
// still does not once timeoutMs of real time have passed. It looks again every millisecond,
// for what a process of its own (the simulator) has to do.
#pragma once
#include <chrono>
#include <thread>

namespace msgtest {

template <class Done> bool WaitUntil(Done done, int timeoutMs = 4000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace msgtest
