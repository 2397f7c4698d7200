#include "thread_priority.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

// The lowered thread, and only it, runs under the idle policy at nice 19.
TEST(ThreadPriorityTest, LowersTheCallingThreadOnly)
{
    int policy = -1;
    int nice = 0;
    std::thread background([&] {
        EXPECT_TRUE(ThreadPriority::lowerCurrentThread());
        policy = sched_getscheduler(0);
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    });
    background.join();
    EXPECT_EQ(policy, SCHED_IDLE);
    EXPECT_EQ(nice, 19);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}
