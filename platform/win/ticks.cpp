/*
 * Answers the tick count from the steady clock, or from a settable value while the test clock is
 * on; advancing that value then calls the hook with the new time.
 */
#include "platform/win/ticks.h"

#include <chrono>

namespace {
bool g_test = false;
DWORD g_testNow = 0;
ktw::TickHook g_hook = nullptr;
const auto g_start = std::chrono::steady_clock::now();
} // namespace

DWORD GetTickCount()
{
    if (g_test) {
        return g_testNow;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start).count();
    // Cutting to 32 bits gives the wrap: 4294967297 ms after the start reads as 1.
    return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}

namespace ktw {

void SetTestClock(DWORD ms)
{
    g_test = true;
    g_testNow = ms;
}

void AdvanceTestClock(DWORD ms)
{
    if (!g_test) {
        SetTestClock(0);
    }
    g_testNow += ms; // wraps like the real tick count
    if (g_hook) {
        g_hook(g_testNow);
    }
}

// The hook goes with the clock, so a later test clock needs its hook set again.
void ClearTestClock()
{
    g_test = false;
    g_hook = nullptr;
}

bool TestClockActive() { return g_test; }

void SetTestClockHook(TickHook hook) { g_hook = hook; }

} // namespace ktw
