#include "e2e_client.h"
#include "e2e_figures.h"
#include "process_helpers.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <unistd.h>

namespace {

// A ping sent at 1,000 ms, answered by the main thread at 1,500 and taken at 2,000; the samples between are the
// pinger's looks at 1,400 and 1,600. Each thread's wait so far grows by 100 ms at each sample.
RunQueueWaitSample sampleAt(qint64 atMsec, qint64 waitUsec)
{
    return {atMsec, waitUsec, waitUsec, waitUsec};
}

TEST(E2eFiguresTest, APingIsTakenLessOnlyTheWaitsOfTheThreadItWasWith)
{
    const RunQueueWaitSample sent = sampleAt(1000, 0);
    const RunQueueWaitSample before = sampleAt(1400, 100000);
    const RunQueueWaitSample after = sampleAt(1600, 200000);
    const RunQueueWaitSample answered = sampleAt(2000, 300000);
    // The pinger's thread all the way (300 ms), the main thread up to its answer (100 ms), the worker after it
    // (100 ms): not the main thread's wait while the worker had the answer, nor the worker's while the main thread
    // had the ping, which were waits of other work.
    EXPECT_EQ(pingRunQueueWaitUsec(sent, before, after, answered), 500000);

    struct Case {
        const char *name;
        RunQueueWaitSample sent, before, after, answered;
        qint64 waitedUsec;
    };
    const RunQueueWaitSample unread;
    const Case cases[] = {
        // The main thread stalled, asleep on a lock, while the worker waited with another user's output: the
        // worker's wait is no part of the ping's and leaves the stall in the figure.
        {"main thread blocked, worker waiting", {1000, 0, 0, 0}, {1400, 0, 0, 1900000}, {}, {3000, 0, 0, 2000000},
         0},
        // Without the statistics (a kernel without them, /proc not readable) nothing is taken out: the figure is the
        // round trip itself, never 0.
        {"no statistics", unread, unread, unread, unread, 0},
        // A thread read at one end only: gone mid-way, or its statistics not read.
        {"worker gone at the answer", sent, before, after, {2000, 300000, 300000, -1}, 300000 + 100000},
        {"main thread not read at sending", {1000, 0, -1, 0}, before, after, answered, 300000 + 100000},
        // A thread whose figure went back is another thread under a reused id.
        {"id reused", sent, before, {1600, 200000, 200000, 900000}, answered, 300000 + 100000},
        // The answer's time outside the ping's way (a shifted clock): no sample brackets it, only the pinger's own
        // wait is taken out.
        {"no sample around the answer", sent, {}, {}, answered, 300000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pingRunQueueWaitUsec(c.sent, c.before, c.after, c.answered), c.waitedUsec) << c.name;
}

// The rule's allowance over the quiet figure, in the build's own time and never the load's; a figure not measured
// fails either way.
TEST(E2eFiguresTest, ABystandersOwnFigureIsHeldWithinTheRuleOfItsQuietOne)
{
    const qint64 rule = bystanderRuleMsec();
    ASSERT_GE(rule, 100);
    const auto own = [](qint64 msec) {
        PingFigures figures;
        figures.ownP99Msec = msec;
        return figures;
    };
    struct Case {
        const char *name;
        qint64 beforeMsec, duringMsec;
        int rules;
        bool held;
    };
    const Case cases[] = {
        {"at the bound", 20, 20 + rule, 1, true},
        {"over it", 20, 21 + rule, 1, false},
        {"twice the rule", 20, 20 + 2 * rule, 2, true},
        {"over twice the rule", 20, 21 + 2 * rule, 2, false},
        {"no figure before", -1, 10, 1, false},
        {"no figure during", 20, -1, 2, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bool(withinTheRule(own(c.beforeMsec), own(c.duringMsec), c.rules)), c.held) << c.name;
}

TEST(E2eFiguresTest, AThreadsRunQueueWaitIsReadWhileItRunsAndNotAfterItEnded)
{
    if (!QFile::exists(QStringLiteral("/proc/self/task/%1/schedstat").arg(gettid())))
        GTEST_SKIP() << "the system keeps no scheduler statistics";
    EXPECT_GE(runQueueWaitUsecOf(getpid(), gettid()), 0);
    EXPECT_GE(threadCpuUsecOf(getpid(), gettid()), 0);
    // Atomic: the thread's end as QThread::wait tells it is not seen by the race detector.
    std::atomic<qint64> ended{0};
    std::unique_ptr<QThread> thread(QThread::create([&] { ended = gettid(); }));
    thread->start();
    thread->wait();
    const qint64 endedId = ended.load();
    ASSERT_GT(endedId, 0);
    // The system lets an ended thread go a moment after it has woken its waiter.
    ASSERT_TRUE(E2eClient::waitFor(
        [&] { return !QFile::exists(QStringLiteral("/proc/self/task/%1").arg(endedId)); }));
    EXPECT_EQ(runQueueWaitUsecOf(getpid(), endedId), -1);
    EXPECT_EQ(threadCpuUsecOf(getpid(), endedId), -1);
}

} // namespace
