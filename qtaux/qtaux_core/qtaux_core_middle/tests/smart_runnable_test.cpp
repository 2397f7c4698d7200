/*
 * Exercises SmartRunnable with tasks built from lambdas: token numbering, cancellation before and
 * during a run, tokens that match no living task, and an exception thrown by the work. Tests with
 * a pool hand it a heap task through SmartRunnable::start and wait for the pool before they read
 * the flags set by the work or the destructor. The other tests keep their tasks on the stack and
 * look only at tokens and cancellation state.
 */
#include "smart_runnable.h"
#include "log_capture.h"
#include "test_timing.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

// The destroyed flag may be null; otherwise it must outlive the task, because the destructor
// writes through it.
class FunctionTask : public SmartRunnable
{
public:
    FunctionTask(std::function<void(FunctionTask &)> work, std::atomic<bool> *destroyed = nullptr)
        : m_work(std::move(work))
        , m_destroyed(destroyed)
    {
    }
    ~FunctionTask() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }
    // Passing the task itself lets the work poll its own cancellation state.
    void execute() override { m_work(*this); }

private:
    std::function<void(FunctionTask &)> m_work;
    std::atomic<bool> *m_destroyed;
};

} // namespace

// The tokens go on from those of the tasks the process made before: each new task takes the next one.
TEST(SmartRunnableTest, TokensCountUp)
{
    FunctionTask first([](FunctionTask &) {});
    FunctionTask second([](FunctionTask &) {});
    EXPECT_EQ(second.token(), first.token() + 1);
    EXPECT_FALSE(first.isCancelled());
}

TEST(SmartRunnableTest, TaskCancelledBeforeStartIsSkippedAndDeleted)
{
    QThreadPool pool;
    std::atomic<bool> executed = false;
    std::atomic<bool> destroyed = false;
    auto *task = new FunctionTask([&](FunctionTask &) { executed = true; }, &destroyed);
    // The cancellation comes before the pool has the task, so the work cannot win a race against
    // it.
    SmartRunnable::cancel(task->token());
    SmartRunnable::start(&pool, task);
    pool.waitForDone();
    EXPECT_FALSE(executed);
    EXPECT_TRUE(destroyed);
}

TEST(SmartRunnableTest, RunningTaskSeesCancellationAtItsNextPoll)
{
    QThreadPool pool;
    QSemaphore started;
    std::atomic<bool> sawCancellation = false;
    const int ceilingMs = waitCeilingMs(30000);
    auto *task = new FunctionTask([&](FunctionTask &self) {
        started.release();
        const QDeadlineTimer deadline(ceilingMs);
        while (!self.isCancelled() && !deadline.hasExpired())
            QThread::msleep(1);
        // The loop also ends when the deadline expires, so the state is read once more to tell the
        // two exits apart.
        sawCancellation = self.isCancelled();
    });
    // The token is copied before the start, since the pool may run and delete the task at any
    // moment afterwards.
    const quint64 token = task->token();
    SmartRunnable::start(&pool, task);
    // Once the semaphore is acquired the work has begun, so the cancellation below reaches a
    // running task.
    ASSERT_TRUE(started.tryAcquire(1, ceilingMs));
    SmartRunnable::cancel(token);
    pool.waitForDone();
    EXPECT_TRUE(sawCancellation);
    // The task is gone: cancelling again is harmless.
    SmartRunnable::cancel(token);
}

TEST(SmartRunnableTest, CancellingUnknownTokensTouchesNoLiveTask)
{
    FunctionTask live([](FunctionTask &) {});
    quint64 goneToken = 0;
    {
        FunctionTask gone([](FunctionTask &) {});
        goneToken = gone.token();
    }
    SmartRunnable::cancel(goneToken);
    SmartRunnable::cancel(SmartRunnable::kNoToken);
    SmartRunnable::cancel(live.token() + 1000);
    EXPECT_FALSE(live.isCancelled());
    // Cancelling the right token last shows that the check above does not pass merely because
    // cancellation has no effect.
    SmartRunnable::cancel(live.token());
    EXPECT_TRUE(live.isCancelled());
}

TEST(SmartRunnableTest, ExceptionInTheWorkIsCaughtByTheMonitor)
{
    LogCapture critical(QtCriticalMsg);
    QThreadPool pool;
    std::atomic<bool> destroyed = false;
    SmartRunnable::start(&pool,
                         new FunctionTask([](FunctionTask &) { throw std::runtime_error("task failed"); }, &destroyed));
    pool.waitForDone();
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(critical.messages().size(), 1);
    EXPECT_TRUE(critical.messages().first().contains("task failed")) << critical.messages().first().toStdString();
}
