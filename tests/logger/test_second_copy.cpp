// Two copies of the program: the second finds the first's window through the lock of its
// class, asks it to come to the top and ends.
#include "logger_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

using namespace loggertest;

namespace {

pid_t Spawn(const std::vector<std::string>& env)
{
    std::vector<char*> envp;
    std::vector<std::string> all = env;
    for (char** e = environ; *e; ++e) {
        all.emplace_back(*e);
    }
    for (auto& s : all) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    std::string program = KTW_BINARY_DIR "/logger/K490AL";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// The exit status within ms, or -1 while it still runs.
int WaitExit(pid_t pid, int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    return -1;
}

TEST(SecondCopy, FindsTheFirstCopysWindowInAnotherProcessAndEnds)
{
    ktwtest::TempConfig config;
    ktw::TestDriver driver([](const std::string& m) { ADD_FAILURE() << m; });
    const std::vector<std::string> env = {"KTW_CONFIG_DIR=" + config.Path(),
                                          "VornK490=" + ktw::DosPathFromHost(config.Path()),
                                          "KTW_IPX_SEGMENT_PORT=" + std::to_string(ktw::sim::FreeUdpPort())};
    pid_t first = Spawn(env);
    ASSERT_GT(first, 0);
    HWND found = nullptr;
    for (int i = 0; i < 300 && !found; ++i) {
        found = FindWindow("K490:Logger", nullptr);
        if (!found) {
            usleep(10000);
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_FALSE(IsWindow(found)); // not a window of this program
    EXPECT_EQ(GetLastActivePopup(found), found);
    EXPECT_TRUE(BringWindowToTop(found));

    pid_t second = Spawn(env);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 3000), 0);
    EXPECT_EQ(WaitExit(first, 100), -1); // the first copy runs on

    kill(first, SIGKILL);
    EXPECT_EQ(WaitExit(first, 3000), 128 + SIGKILL);
    EXPECT_EQ(FindWindow("K490:Logger", nullptr), nullptr); // the lock went with the process
}

} // namespace
