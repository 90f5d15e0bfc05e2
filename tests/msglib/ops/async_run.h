// Runs a request asynchronously: starts it with a task id out, then polls the scheduler until
// its task has left the list.
#pragma once
#include <gtest/gtest.h>

#include "msglib/core/mlentry.h"
#include "msglib/core/mltask.h"

namespace opsasync {

// The start's result; the task id handed out is checked.
inline u32 RunAsync(ML_REQUEST& r)
{
    r.async = 1;
    u16 id = 0;
    r.taskIdOut = &id;
    u32 first = MLRequest(&r);
    EXPECT_NE(id, 0);
    for (int i = 0; i < 100000 && g_mlTasks.count > 1; ++i) {
        MLPoll(1);
    }
    EXPECT_EQ(g_mlTasks.count, 1);
    return first;
}

} // namespace opsasync
