// Shared pieces of the logger's tests: a configuration folder with the INI file, the test
// driver, the logger started in the test process, and (for device exchanges) the router
// simulator, with the test clock moved by real time while the IPX layer runs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "logger/logger.h"
#include "platform/ui/core/testdriver.h"
#include "tests/logger/program_helpers.h"
#include "tests/platform/win/tempdir.h"
#include "tests/sim/simproc.h"
#include "tests/support/listrows.h"
#include "tests/support/wait.h"

namespace loggertest {

inline std::string Hex(const BYTE* p, int n)
{
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

inline bool FileExists(const std::string& host) { return std::filesystem::exists(host); }

// The IPX layer's relinquish moves the test clock by the real time that passed (times speed).
struct RealTimeClock {
    static inline std::chrono::steady_clock::time_point start;
    static inline long long advanced = 0; // test-clock ms given since start
    static inline unsigned speed = 1;
    static void Hook()
    {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const long long due = ms * speed - advanced;
        if (due > 0) {
            advanced += due;
            ktw::AdvanceTestClock(static_cast<DWORD>(due));
        }
    }
    static void Install(unsigned s = 1)
    {
        start = std::chrono::steady_clock::now();
        advanced = 0;
        speed = s;
        ktw::ipx::SetRelinquishHook(Hook);
    }
};

// Without a simulator: every relinquish moves the test clock by a millisecond, so waits on the
// tick count end.
inline void StepHook() { ktw::AdvanceTestClock(1); }

class LoggerTest : public ::testing::Test {
protected:
    LoggerTest() : driver([](const std::string& m) { ADD_FAILURE() << m; })
    {
        setenv("TZ", "UTC", 1);
        tzset();
        std::setlocale(LC_ALL, "C");
        iniHost = config.File("VornK490.INI");
        setenv("VornK490", ktw::DosPathFromHost(config.Path()).c_str(), 1);
        ktw::ipx::SetRelinquishHook(StepHook);
    }
    ~LoggerTest() override
    {
        if (g_logger.mainWindow) {
            DestroyWindow(g_logger.mainWindow);
        }
        ktw::ipx::SetRelinquishHook(nullptr);
        unsetenv("VornK490");
        ktw::ClearHelpRequests();
    }

    void WriteIni(const std::string& text)
    {
        std::ofstream f(iniHost, std::ios::binary);
        f << text;
    }
    std::string Ini() const { return ReadFile(iniHost); }

    // Starts the logger as the program would (its window shown).
    HWND Start()
    {
        HWND w = StartLogger(ktw::ProgramInstance(), SW_SHOWNORMAL);
        HACCEL accel = LoadAccelerators(ktw::ProgramInstance(), "LoggerAccel");
        driver.SetPreTranslate([accel](MSG& m) {
            return g_logger.mainWindow && TranslateAccelerator(g_logger.mainWindow, accel, &m) != 0;
        });
        return w;
    }

    int Lines() const { return static_cast<int>(SendMessage(g_logger.trapList, LB_GETCOUNT, 0, 0)); }
    std::string Line(int i) const { return ktwtest::ListRow(g_logger.trapList, i); }
    std::string LineText(int i) const
    {
        char buf[kLineMax + 1] = {};
        FormatLineText(buf, g_logger.trapList, i);
        return buf;
    }
    // A line as a trap would have left it (for tests of the shell without traps).
    void AddLine(const std::string& text, std::uint32_t priority = 5)
    {
        TrapLineRecord r{};
        r.priority = priority;
        r.column1 = 1;
        std::snprintf(r.port, sizeof r.port, "P");
        std::snprintf(r.user, sizeof r.user, "u");
        LRESULT i = SendMessage(g_logger.trapList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessage(g_logger.trapList, LB_SETITEMDATA, static_cast<WPARAM>(i),
                    reinterpret_cast<LPARAM>(CopyTrapLineRecord(&r)));
    }

    // One turn of the program's loop: time passes (the relinquish timer falls due), messages
    // are dispatched, an idle pass runs.
    void Step()
    {
        ktw::AdvanceTestClock(1);
        Relinquish(); // the program's one wait wakes when a datagram arrives
        driver.Drain();
        driver.RunIdle();
        driver.Drain();
        usleep(100);
    }
    // Lets the IPX layer and the message loop run until the list holds n lines or the real
    // time runs out; answers the number of lines.
    int PumpUntilLines(int n, std::chrono::milliseconds limit = ktwtest::kWaitLimit)
    {
        ktwtest::WaitUntil([&] { return Lines() >= n; }, limit, [this] { Step(); });
        return Lines();
    }
    // Runs the loop for a while (to see that nothing more arrives).
    void PumpFor(int ms)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            Step();
        }
    }

    // The station's trap address as the simulator's "to" takes it.
    std::string TrapAddress() const
    {
        const BYTE* a = g_logger.stationAddress;
        return Hex(a, 4) + ":" + Hex(a + 4, 6) + ":" + Hex(a + 10, 2);
    }

    ktwtest::TempConfig config;
    std::string iniHost;
    ktw::TestDriver driver;
};

// A simulator shared by the tests of one suite; the logger joins its segment.
class LoggerSimTest : public LoggerTest {
protected:
    static void StartSim(std::vector<std::string> routers, const std::string& capture = "")
    {
        ktw::sim::SimOptions o;
        o.routers = std::move(routers);
        o.capture = capture;
        sim_ = std::make_unique<ktw::sim::SimProcess>(o);
        setenv("KTW_IPX_SEGMENT_PORT", std::to_string(sim_->SegmentPort()).c_str(), 1);
    }
    static void TearDownTestSuite() { sim_.reset(); }
    LoggerSimTest() { RealTimeClock::Install(); }
    static ktw::sim::SimProcess& Sim() { return *sim_; }
    static const ktw::sim::RouterInfo& Router(const std::string& name)
    {
        for (const auto& r : sim_->StartRouters()) {
            if (r.name == name) {
                return r;
            }
        }
        throw std::runtime_error("no router " + name);
    }
    static std::string NodeKey(const ktw::sim::RouterInfo& r) { return Hex(r.node.data(), 6); }

    static inline std::unique_ptr<ktw::sim::SimProcess> sim_;
};

} // namespace loggertest
