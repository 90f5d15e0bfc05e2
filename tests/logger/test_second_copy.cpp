// Two copies of the program: the second finds the first's window through the lock of its
// class, asks it to come to the top and ends.
#include "logger_fixture.h"
#include "program_helpers.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace loggertest;

namespace {

// The exit status within the limit, or -1 while it still runs.
int WaitExit(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    if (!ktwtest::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SecondCopy, FindsTheFirstCopysWindowInAnotherProcessAndEnds)
{
    ktwtest::TempConfig config;
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    const std::vector<std::string> env = {"KTW_CONFIG_DIR=" + config.Path(),
                                          "VornK490=" + ktw::DosPathFromHost(config.Path()),
                                          "KTW_IPX_SEGMENT_PORT=" + std::to_string(ktw::sim::FreeUdpPort())};
    pid_t first = SpawnLogger(KTW_BINARY_DIR, env);
    ASSERT_GT(first, 0);
    HWND found = nullptr;
    ASSERT_TRUE(ktwtest::WaitUntil([&] { return (found = FindWindow("K490:Logger", nullptr)) != nullptr; }));
    EXPECT_FALSE(IsWindow(found)); // not a window of this program
    EXPECT_EQ(GetLastActivePopup(found), found);
    EXPECT_TRUE(BringWindowToTop(found));

    pid_t second = SpawnLogger(KTW_BINARY_DIR, env);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, ktwtest::kWaitLimit), 0);
    EXPECT_EQ(WaitExit(first, std::chrono::milliseconds(100)), -1); // the first copy runs on

    kill(first, SIGKILL);
    EXPECT_EQ(WaitExit(first, ktwtest::kWaitLimit), 128 + SIGKILL);
    EXPECT_EQ(FindWindow("K490:Logger", nullptr), nullptr); // the lock went with the process
}

} // namespace
