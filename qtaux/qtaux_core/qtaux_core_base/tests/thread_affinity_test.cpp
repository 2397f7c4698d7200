#include "thread_affinity.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace {

// Runs the function on a new thread, which starts with the CPUs of this one.
template <class Function>
void onNewThread(Function function)
{
    std::thread thread(function);
    thread.join();
}

} // namespace

// The index counts the CPUs the thread may run on, round and round; the thread keeps to that one alone, and the
// thread that made it is left as it was.
TEST(ThreadAffinityTest, KeepsTheThreadToTheIndexthOfItsCpus)
{
    const QList<int> all = ThreadAffinity::cpusOfThread();
    ASSERT_FALSE(all.empty());
    const int count = static_cast<int>(all.size());
    for (const int index : {0, 1, count - 1, count, count + 1}) {
        SCOPED_TRACE(index);
        onNewThread([&] {
            EXPECT_TRUE(ThreadAffinity::keepCurrentThreadToCpu(index));
            EXPECT_EQ(ThreadAffinity::cpusOfThread(), QList<int>{all[index % count]});
        });
    }
    EXPECT_EQ(ThreadAffinity::cpusOfThread(), all);
}

// Counted among the CPUs the thread has now, not among the machine's: a process started on CPUs of its choice
// keeps its threads there.
TEST(ThreadAffinityTest, CountsOnlyTheCpusTheThreadMayRunOn)
{
    const QList<int> all = ThreadAffinity::cpusOfThread();
    if (all.size() < 2)
        GTEST_SKIP() << "needs two CPUs";
    const QList<int> lastTwo = all.mid(all.size() - 2);
    onNewThread([&] {
        cpu_set_t two;
        CPU_ZERO(&two);
        for (const int cpu : lastTwo)
            CPU_SET(cpu, &two);
        ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
        EXPECT_TRUE(ThreadAffinity::keepCurrentThreadToCpu(3));
        EXPECT_EQ(ThreadAffinity::cpusOfThread(), QList<int>{lastTwo[1]});
    });
}
