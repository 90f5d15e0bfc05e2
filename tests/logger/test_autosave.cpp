// Autosave under traps from a simulated router: the newest lines, purge, markers, the prompt.
#include "logger_fixture.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "platform/win/waitsources.h"

using namespace loggertest;

namespace {

// Both markers are written the way Log() returns them, with the time already replaced by T. The
// end marker has two more spaces before its dash.
const char kBegin[] = "\r\nBegin Activity Logging - T\r\n\r\n";
const char kEnd[] = "\r\nEnd Activity Logging   - T\r\n\r\n";

class Autosave : public LoggerSimTest {
protected:
    static void SetUpTestSuite() { StartSim({R"({"name": "R1", "type": "K490-002", "sap_interval": 0})"}); }
    // The caller's text is followed directly by the next section header, so it must end in a line
    // break. A failed ASSERT here leaves only this helper, not the test that called it.
    void StartWith(const std::string& logger)
    {
        log = config.File("auto.txt");
        WriteIni("[Logger]\r\n" + logger + "[Logged Devices]\r\n" + NodeKey(Router("R1")) + "=R1\r\n");
        ASSERT_TRUE(Start());
    }
    // The texts are numbered from first: Trap(2, 3) sends m3 and m4, with one command per trap.
    void Trap(int n, int first = 1)
    {
        for (int i = 0; i < n; ++i) {
            Sim().Command("trap R1 {\"to\": \"" + TrapAddress() + "\", \"columns\": [1, 5, 2, 0, 0, \"m" +
                          std::to_string(first + i) + "\", \"p\", \"u\"]}");
        }
    }
    // The message text is sent as the sixth column but stands before the five numbers in the file.
    static std::string Entry(int i) { return "01/01/70\t12:00 AM\tR1\tERROR\tm" + std::to_string(i) + "\t1\t5\t2\t0\t0\tp\tu\r\n"; }
    // The file with each marker's time replaced by "T".
    std::string Log() const
    {
        // The optional two spaces belong to the captured group, so the end marker keeps its own
        // spacing when the time is replaced.
        static const std::regex time(R"((Activity Logging(?:  )?) - \d\d:\d\d:\d\d [AP]M  \w+ \w+ \d\d, \d{4})");
        return std::regex_replace(ReadFile(log), time, "$1 - T");
    }
    // Runs the program's own loop and wait (not the driver's) until the list holds n lines:
    // once the loop has gone to sleep after a quiet idle pass, send runs on another thread.
    // Nothing touches the window meanwhile. Answers false when the lines did not come.
    bool SendToIdleLoggerUntilLines(const std::function<void()>& send, int n)
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool quiet = false, asleep = false, done = false;
        // The flag changes under the mutex that the sender holds while it checks its condition, so
        // no wake-up is lost. quiet has no lock: only the two handlers below use it, and both must
        // run on the loop's thread.
        auto set = [&](bool& flag) {
            std::lock_guard lock(mutex);
            flag = true;
            changed.notify_all();
        };
        ktw::SetWaitHook(nullptr);
        // LoggerIdle's own answer goes back to the loop, which therefore idles as it does in the
        // program. quiet stays true after the first pass that asks for no more.
        ktw::SetIdleHandler([&](LONG count) {
            BOOL more = LoggerIdle(count);
            quiet = quiet || !more;
            if (Lines() >= n) {
                set(done);
                PostQuitMessage(0);
            }
            return more;
        });
        // A zero timeout only looks at the sockets, while another value can sleep. asleep is set
        // just before poll(), and a datagram that arrives in between is still reported, because
        // poll() looks at what is ready.
        ktw::SetWaitPoller([&](pollfd* fds, nfds_t count, int timeoutMs) {
            if (quiet && timeoutMs != 0) {
                set(asleep);
            }
            return ::poll(fds, count, timeoutMs);
        });
        // The exit code tells how the run ended: 0 when the lines came, 1 when they were missing
        // ten seconds after sending, 2 when the loop had not slept within ten seconds and nothing
        // was sent.
        std::thread sender([&] {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return asleep; })) {
                PostQuitMessage(2);
                return;
            }
            lock.unlock();
            send();
            lock.lock();
            if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
                PostQuitMessage(1);
            }
        });
        int code = ktw::RunMessageLoop();
        // The thread and both handlers refer to locals of this function, so the thread is joined
        // and the handlers are replaced before it returns.
        sender.join();
        ktw::SetWaitPoller({});
        ktw::SetIdleHandler(LoggerIdle);
        EXPECT_NE(code, 2) << "the logger's loop never went to sleep";
        return code == 0;
    }
    // n traps in one burst sent to the idle logger: every one is a line and an entry.
    void ExpectIdleLoggerTakes(int n)
    {
        // A message count of 1 saves after each line, so the entries are in the file while the
        // window still exists and no end marker follows them.
        StartWith("Autosave=1\r\nMessage count=1\r\nFilename=" + ktw::DosPathFromHost(config.File("auto.txt")) + "\r\n");
        EXPECT_TRUE(SendToIdleLoggerUntilLines(
            [&] {
                Sim().Command("trap R1 {\"to\": \"" + TrapAddress() + "\", \"count\": " + std::to_string(n) +
                              ", \"columns\": [1, 5, 2, 0, 0, \"m1\", \"p\", \"u\"]}");
            },
            n));
        EXPECT_EQ(Lines(), n);
        const std::string file = Log();
        ASSERT_TRUE(file.starts_with(kBegin)) << file.substr(0, 80);
        std::string entries;
        for (int i = 0; i < n; ++i) {
            entries += Entry(1);
        }
        // The sizes are compared first, and the texts inside EXPECT_TRUE, so a mismatch prints a
        // short message instead of two long strings.
        EXPECT_EQ(file.size(), std::strlen(kBegin) + entries.size());
        EXPECT_TRUE(file.substr(std::strlen(kBegin)) == entries) << "the file's entries differ";
    }
    std::string log;
};

TEST_F(Autosave, EveryThirdTrapAppendsAndPurgesThenTheEndSavesTheRest)
{
    StartWith("Autosave=1\r\nMessage count=3\r\nPurge=1\r\nFilename=" + ktw::DosPathFromHost(config.File("auto.txt")) +
              "\r\n");
    Trap(3);
    // The purge empties the list after the third trap, so this waits for a time and not for a
    // number of lines.
    PumpFor(200);
    EXPECT_EQ(Lines(), 0);
    EXPECT_EQ(Log(), std::string(kBegin) + Entry(1) + Entry(2) + Entry(3));
    Trap(1, 4); // the fourth starts a new count
    ASSERT_EQ(PumpUntilLines(1), 1);
    EXPECT_EQ(g_logger.autosaveCounter, 1u);
    // m4 is one line into a new count of three; closing the window writes it ahead of the end
    // marker.
    DestroyWindow(g_logger.mainWindow);
    EXPECT_EQ(Log(), std::string(kBegin) + Entry(1) + Entry(2) + Entry(3) + Entry(4) + kEnd);
}

TEST_F(Autosave, OnlyLinesAddedSinceTheLastAutosaveAndStillListedAreWritten)
{
    StartWith("Autosave=1\r\nMessage count=3\r\nFilename=" + ktw::DosPathFromHost(config.File("auto.txt")) + "\r\n");
    Trap(2);
    ASSERT_EQ(PumpUntilLines(2), 2);
    SendMessage(g_logger.trapList, LB_SETSEL, TRUE, 1);
    driver.Command(g_logger.mainWindow, IDM_CUT); // m2 goes before it was saved
    Trap(2, 3);
    ASSERT_EQ(PumpUntilLines(3), 3);
    PumpFor(100);
    // With m2 cut, m1, m3 and m4 make up the three lines of the first save.
    EXPECT_EQ(Log(), std::string(kBegin) + Entry(1) + Entry(3) + Entry(4));
    EXPECT_EQ(Lines(), 3); // no purge
    Trap(3, 5);
    ASSERT_EQ(PumpUntilLines(6), 6);
    EXPECT_EQ(Log(), std::string(kBegin) + Entry(1) + Entry(3) + Entry(4) + Entry(5) + Entry(6) + Entry(7));
}

TEST_F(Autosave, WithoutAFileNameItAsksOnceAndCancelWritesAndPurgesNothing)
{
    driver.ExpectSave(""); // the Begin marker's prompt
    StartWith("Autosave=1\r\nMessage count=1\r\nPurge=1\r\n");
    EXPECT_EQ(driver.Transcript().size(), 1u);
    driver.ExpectSave("");
    Trap(1);
    ASSERT_EQ(PumpUntilLines(1), 1);
    PumpFor(50);
    EXPECT_EQ(Lines(), 1);
    EXPECT_FALSE(FileExists(log));
    driver.ExpectSave(ktw::DosPathFromHost(log));
    Trap(1, 2);
    PumpFor(200);
    EXPECT_EQ(Lines(), 0);
    // m1 stayed pending through the cancelled prompt and is written together with m2. There is no
    // begin marker, because its own prompt was cancelled at the start.
    EXPECT_EQ(Log(), Entry(1) + Entry(2));
    Trap(1, 3); // the chosen name is kept: no further prompt
    PumpFor(200);
    EXPECT_EQ(Log(), Entry(1) + Entry(2) + Entry(3));
    EXPECT_EQ(std::string(LoggerSettings.fileName), ktw::DosPathFromHost(log));
}

TEST_F(Autosave, OneTrapSentToTheIdleLoggerReachesTheListAndTheFileWithNobodyTouchingTheWindow)
{
    ExpectIdleLoggerTakes(1);
}

TEST_F(Autosave, ABurstBeyondWhatTheSocketHoldsReachesTheIdleLoggerWhole)
{
    // A single lost datagram would keep the list below 200, and the wait would fail after ten
    // seconds.
    ExpectIdleLoggerTakes(200);
}

} // namespace
