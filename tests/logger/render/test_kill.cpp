// The logger program autosaving under traps, killed with SIGKILL at varied moments: the log
// keeps whole lines and markers, and nothing it held before is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/platform/win/tempdir.h"
#include "tests/sim/simproc.h"
#include "platform/win/dospath.h"
#include "tests/logger/program_helpers.h"
#include "tests/support/wait.h"

namespace {

using loggertest::ReadFile;

TEST(LoggerKilled, AutosaveLeavesWholeLinesAndMarkersAndLosesNothing)
{
    ktwtest::TempConfig config;
    ktw::sim::SimOptions o;
    o.routers = {R"({"name": "R1", "type": "K490-002", "sap_interval": 0})"};
    ktw::sim::SimProcess sim(o);
    const std::string log = config.File("auto.txt");
    {
        // The block closes the stream, so the settings are on disk before the first child starts.
        std::ofstream ini(config.File("VornK490.INI"), std::ios::binary);
        ini << "[Logger]\r\nAutosave=1\r\nMessage count=2\r\nFilename=" << ktw::DosPathFromHost(log) << "\r\n";
    }
    const int port = ktw::sim::FreeUdpPort();
    char node[16];
    // Four hex digits of the port, then the loopback address in hex: port 40001 gives
    // 9C417F000001. These 12 digits and the closing zero fit the 16 bytes. The child gets the same
    // port through KTW_IPX_PORT.
    std::snprintf(node, sizeof node, "%04X7F000001", port);
    const std::string to = std::string("00000001:") + node + ":9010";
    const std::vector<std::string> env = {
        "KTW_CONFIG_DIR=" + config.Path(), "VornK490=" + ktw::DosPathFromHost(config.Path()),
        "QT_QPA_PLATFORM=offscreen", "KTW_IPX_SEGMENT_PORT=" + std::to_string(sim.SegmentPort()),
        "KTW_IPX_PORT=" + std::to_string(port), "TZ=UTC"};
    // The group catches the number in the trap's text "m<n>". That text is the sixth column of the
    // command but stands ahead of the numeric columns in the log line.
    const std::regex lineForm(R"(\d\d/\d\d/\d\d\t\d\d:\d\d [AP]M\t[0-9A-F]{12}\tERROR\tm(\d+)\t1\t5\t2\t0\t0\tp\tu)");
    const std::regex markerForm(R"((Begin Activity Logging|End Activity Logging  ) - \d\d:\d\d:\d\d [AP]M  \w+ \w+ \d\d, \d{4})");
    // Never set back between rounds, so the numbers rise through the whole log: six rounds of 30
    // traps send m1 to m180.
    int next = 1;
    std::string before;
    const int killAfterMs[] = {0, 3, 10, 25, 60, 150};
    for (int delay : killAfterMs) {
        pid_t pid = loggertest::SpawnLogger(KTW_BINARY_DIR, env);
        // Must hold before any kill: with -1, kill would signal every process it is allowed to
        // reach.
        ASSERT_GT(pid, 0);
        // Started once its Begin marker is in the file.
        const std::size_t begins = std::count(before.begin(), before.end(), 'B');
        // A node's hex digits may hold a B too, but no trap is sent until this wait ends, so a
        // higher count comes from the new Begin marker.
        const bool began = ktwtest::WaitUntil([&] {
            std::string now = ReadFile(log);
            return static_cast<std::size_t>(std::count(now.begin(), now.end(), 'B')) > begins;
        });
        // The child is killed and reaped before the assertion, which leaves the test at once and
        // would otherwise leave it running.
        if (!began) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        ASSERT_TRUE(began) << "the logger never began logging";
        for (int i = 0; i < 30; ++i, ++next) {
            sim.Command("trap R1 {\"to\": \"" + to + "\", \"columns\": [1, 5, 2, 0, 0, \"m" + std::to_string(next) +
                        "\", \"p\", \"u\"]}");
        }
        usleep(static_cast<useconds_t>(delay) * 1000);
        // SIGKILL cannot be caught, so the program gets no chance to finish its writing. The log
        // is read only after waitpid, when the process can no longer change it.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const std::string text = ReadFile(log);
        // The old text must be an exact prefix of the new one; a shortened log fails as well. In
        // the first round it is empty and this holds of itself.
        ASSERT_EQ(text.compare(0, before.size(), before), 0) << "the log lost what it held (kill after " << delay << " ms)";
        ASSERT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << text;
        std::istringstream lines(text);
        std::string l;
        // Starts at 0 each round because the whole log is read again, which also finds a line
        // repeated from an earlier round. Gaps are allowed: a trap not yet saved at the kill is no
        // failure.
        int last = 0;
        while (std::getline(lines, l)) {
            // getline removes the '\n' and leaves the '\r', so even a blank line holds one
            // character here and is empty only after pop_back.
            ASSERT_FALSE(l.empty()) << "a line without CR";
            ASSERT_EQ(l.back(), '\r');
            l.pop_back();
            std::smatch m;
            if (l.empty() || std::regex_match(l, markerForm)) {
                continue;
            }
            ASSERT_TRUE(std::regex_match(l, m, lineForm)) << "broken line: " << l;
            const int n = std::stoi(m[1]);
            EXPECT_GT(n, last) << "a line twice or out of order";
            last = n;
        }
        before = text;
    }
    // Markers hold no tab, so a log of markers alone, which passes all checks above, fails here.
    EXPECT_GT(std::count(before.begin(), before.end(), '\t'), 0); // lines were saved at all
}

} // namespace
