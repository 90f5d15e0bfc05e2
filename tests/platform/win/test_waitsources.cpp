// A poller put in place of poll(): it gets the sources' descriptors and the caller's, its
// answers count as poll()'s would, and a wait inside it (a toolkit's handler) is its own.
#include "platform/win/waitsources.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Pipe {
    int fds[2] = { -1, -1 };
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
};

class Poller : public ::testing::Test {
protected:
    ~Poller() override
    {
        ktw::SetWaitPoller({});
        ktw::ResetWaitSources();
    }
};

TEST_F(Poller, SeesEveryDescriptorAndItsReadinessCountsAsPolls)
{
    Pipe source;
    ASSERT_EQ(write(source.fds[1], "x", 1), 1);
    ktw::WaitSource s;
    s.fds = [&](std::vector<pollfd>& out) { out.push_back({ source.fds[0], POLLIN, 0 }); };
    ktw::AddWaitSource(s);
    std::vector<int> seen;
    int timeout = 0;
    ktw::SetWaitPoller([&](pollfd* fds, nfds_t count, int ms) {
        seen.clear();
        for (nfds_t i = 0; i < count; ++i) {
            seen.push_back(fds[i].fd);
        }
        timeout = ms;
        return ::poll(fds, count, 0);
    });
    pollfd extra { source.fds[1], POLLOUT, 0 }; // a descriptor of the caller's
    EXPECT_TRUE(ktw::PollWaitSources(250, std::span<pollfd>(&extra, 1)));
    EXPECT_EQ(seen, (std::vector<int> { source.fds[0], source.fds[1] }));
    EXPECT_EQ(timeout, 250);
    EXPECT_TRUE(extra.revents & POLLOUT);
    // The source was found ready and nobody took its input: the next wait leaves it out.
    ktw::PollWaitSources(250);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Poller, AWaitInsideThePollerKeepsTheOuterWaitsDescriptors)
{
    Pipe outer, inner;
    ASSERT_EQ(write(outer.fds[1], "x", 1), 1);
    ktw::WaitSource s;
    s.fds = [&](std::vector<pollfd>& out) { out.push_back({ outer.fds[0], POLLIN, 0 }); };
    ktw::AddWaitSource(s);
    bool nested = false;
    ktw::SetWaitPoller([&](pollfd* fds, nfds_t count, int ms) {
        if (!nested) {
            nested = true;
            pollfd other { inner.fds[1], POLLOUT, 0 };
            EXPECT_TRUE(ktw::PollWaitSources(0, std::span<pollfd>(&other, 1)));
        }
        return ::poll(fds, count, ms);
    });
    pollfd mine { inner.fds[0], POLLIN, 0 };
    EXPECT_TRUE(ktw::PollWaitSources(100, std::span<pollfd>(&mine, 1)));
    EXPECT_TRUE(nested);
    EXPECT_EQ(mine.revents, 0); // the inner wait's descriptors did not replace ours
}

} // namespace
