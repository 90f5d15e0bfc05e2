// Tick count of the system: milliseconds since the program started, wrapping at 2^32.
// A test can replace the clock with one it sets and advances, so no test waits for time.
#pragma once
#include <cstdint>

using DWORD = std::uint32_t;

DWORD GetTickCount();

namespace ktw {

// Test clock: while installed, GetTickCount returns its value and it never moves by itself.
void SetTestClock(DWORD ms);     // installs the test clock at ms
void AdvanceTestClock(DWORD ms); // moves the test clock (installs it at 0 first if needed)
void ClearTestClock();           // back to the real clock
bool TestClockActive();

// Optional hook called by AdvanceTestClock after moving it.
using TickHook = void (*)(DWORD now);
void SetTestClockHook(TickHook hook);

// RAII form for tests.
class ScopedTestClock {
public:
    explicit ScopedTestClock(DWORD start = 1000) { SetTestClock(start); }
    ~ScopedTestClock() { ClearTestClock(); }
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;
    void Advance(DWORD ms) { AdvanceTestClock(ms); }
    DWORD Now() const { return GetTickCount(); }
};

} // namespace ktw
