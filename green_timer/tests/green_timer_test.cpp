#include "green_timer.h"
#include "impl/green_timer_context.h"
#include "log_capture.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

using green_timer_impl::GreenTimerContext;

namespace {

// Most cases drive the calling thread's tick by hand, without running the event loop, so the order of
// events is exact: a timer started with an interval of 0 or less is due at the next tick.
void tick()
{
    GreenTimerContext::instance()->onTick();
}

qsizetype queuedHere()
{
    return GreenTimerContext::instance()->queuedCount();
}

} // namespace

TEST(GreenTimerTest, NewTimerRepeatsOnEveryTickUntilStopped)
{
    GreenTimer timer;
    int fired = 0;
    QObject::connect(&timer, &GreenTimer::timeout, [&] { ++fired; });
    EXPECT_FALSE(timer.isActive());
    timer.start();
    tick();
    tick();
    tick();
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    timer.stop();
    tick();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(queuedHere(), 0);
}

TEST(GreenTimerTest, SingleShotIsInactiveInItsHandlerAndMayRearmThere)
{
    GreenTimer timer;
    timer.setSingleShot(true);
    int fired = 0;
    bool activeInHandler = true;
    QObject::connect(&timer, &GreenTimer::timeout, [&] {
        activeInHandler = timer.isActive();
        if (++fired == 1)
            timer.start();
    });
    timer.start(0);
    tick();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(activeInHandler);
    EXPECT_TRUE(timer.isActive());
    tick();
    tick();
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timer.isActive());
}

TEST(GreenTimerTest, RepeatingTimerMayStopItselfAndSingleShotFlagEndsItAfterOneMoreFiring)
{
    GreenTimer selfStopping;
    int selfStoppingFired = 0;
    QObject::connect(&selfStopping, &GreenTimer::timeout, [&] {
        EXPECT_TRUE(selfStopping.isActive()); // already re-armed
        ++selfStoppingFired;
        selfStopping.stop();
    });
    GreenTimer switched;
    int switchedFired = 0;
    QObject::connect(&switched, &GreenTimer::timeout, [&] { ++switchedFired; });

    selfStopping.start(0);
    switched.start(0);
    switched.setSingleShot(true);
    tick();
    tick();
    EXPECT_EQ(selfStoppingFired, 1);
    EXPECT_EQ(switchedFired, 1);
    EXPECT_FALSE(selfStopping.isActive());
    EXPECT_FALSE(switched.isActive());
}

TEST(GreenTimerTest, RestartMovesTheDeadlineAndSetIntervalWaitsForTheNextStart)
{
    GreenTimer timer;
    timer.setSingleShot(true);
    int fired = 0;
    QObject::connect(&timer, &GreenTimer::timeout, [&] { ++fired; });
    timer.start(0);
    timer.start(100000);
    EXPECT_EQ(queuedHere(), 1);
    tick();
    EXPECT_EQ(fired, 0);

    timer.setInterval(0); // the active timer keeps its far deadline
    tick();
    EXPECT_EQ(fired, 0);
    timer.start();
    tick();
    tick();
    EXPECT_EQ(fired, 1);
}

TEST(GreenTimerTest, DueTimersFireInDeadlineOrder)
{
    QStringList order;
    GreenTimer a, b, c;
    for (auto [timer, name] : {std::pair{&a, "a"}, std::pair{&b, "b"}, std::pair{&c, "c"}}) {
        timer->setSingleShot(true);
        QObject::connect(timer, &GreenTimer::timeout, [&order, name = QString(name)] { order << name; });
    }
    a.start(-10);
    b.start(-30);
    c.start(-20);
    tick();
    EXPECT_EQ(order, (QStringList{"b", "c", "a"}));
}

TEST(GreenTimerTest, HandlerEffectsOnTimersDueInTheSameTick)
{
    // `first` is due before `second`; first's handler acts on second.
    enum class Action { Destroy, Stop, Restart };
    for (Action action : {Action::Destroy, Action::Stop, Action::Restart}) {
        for (bool secondSingleShot : {false, true}) {
            SCOPED_TRACE(testing::Message() << "action " << int(action) << ", single-shot " << secondSingleShot);
            GreenTimer first;
            first.setSingleShot(true);
            auto second = std::make_unique<GreenTimer>();
            second->setSingleShot(secondSingleShot);
            int secondFired = 0;
            QObject::connect(second.get(), &GreenTimer::timeout, [&] { ++secondFired; });
            QObject::connect(&first, &GreenTimer::timeout, [&] {
                switch (action) {
                case Action::Destroy: second.reset(); break;
                case Action::Stop: second->stop(); break;
                case Action::Restart: second->start(100000); break;
                }
            });
            first.start(-100);
            second->start(-50);
            GreenTimer startedByHandler;
            int startedByHandlerFired = 0;
            QObject::connect(&startedByHandler, &GreenTimer::timeout, [&] { ++startedByHandlerFired; });
            QObject::connect(&first, &GreenTimer::timeout, [&] { startedByHandler.start(0); });

            tick();
            EXPECT_EQ(startedByHandlerFired, 0); // started during the tick: fires in the next one
            if (action == Action::Destroy) {
                EXPECT_EQ(secondFired, 0);
            } else {
                // Taken as due before the handler ran: it still fires. A repeating one re-arms itself; a
                // restarted single-shot one keeps the deadline of its restart.
                EXPECT_EQ(secondFired, 1);
                EXPECT_EQ(second->isActive(), !secondSingleShot || action == Action::Restart);
            }
            tick();
            EXPECT_EQ(startedByHandlerFired, 1);
            startedByHandler.stop();
            if (second)
                second->stop();
            EXPECT_EQ(queuedHere(), 0);
        }
    }
}

TEST(GreenTimerTest, TimerDestroyedByAHandlerThatRunsANestedTickDoesNotFire)
{
    // The handler destroys a timer due later in the same tick, then runs a nested tick (as a nested event
    // loop would), which must not make the outer tick forget the destruction.
    GreenTimer first;
    first.setSingleShot(true);
    auto second = std::make_unique<GreenTimer>();
    GreenTimer nested;
    nested.setSingleShot(true);
    int secondFired = 0, nestedFired = 0;
    QObject::connect(second.get(), &GreenTimer::timeout, [&] { ++secondFired; });
    QObject::connect(&nested, &GreenTimer::timeout, [&] { ++nestedFired; });
    QObject::connect(&first, &GreenTimer::timeout, [&] {
        second.reset();
        nested.start(0);
        tick();
    });
    first.start(-100);
    second->start(-50);
    tick();
    EXPECT_EQ(nestedFired, 1);
    EXPECT_EQ(secondFired, 0);
    EXPECT_EQ(queuedHere(), 0);
}

TEST(GreenTimerTest, DestroyedTimerLeavesTheQueue)
{
    auto timer = std::make_unique<GreenTimer>();
    int fired = 0;
    QObject::connect(timer.get(), &GreenTimer::timeout, [&] { ++fired; });
    timer->start(0);
    timer.reset();
    EXPECT_EQ(queuedHere(), 0);
    tick();
    EXPECT_EQ(fired, 0);
}

TEST(GreenTimerTest, ExtremeIntervalsDoNotOverflowTheDeadline)
{
    GreenTimer never, atOnce;
    int neverFired = 0, atOnceFired = 0;
    QObject::connect(&never, &GreenTimer::timeout, [&] { ++neverFired; });
    QObject::connect(&atOnce, &GreenTimer::timeout, [&] { ++atOnceFired; });
    never.start(std::numeric_limits<qint64>::max());
    atOnce.setSingleShot(true);
    atOnce.start(std::numeric_limits<qint64>::min());
    tick();
    EXPECT_EQ(neverFired, 0);
    EXPECT_EQ(atOnceFired, 1);
}

TEST(GreenTimerTest, FiresFromTheEventLoopWithinTheTickResolution)
{
    GreenTimer single;
    single.setSingleShot(true);
    GreenTimer repeating;
    QSignalSpy singleSpy(&single, &GreenTimer::timeout);
    QSignalSpy repeatingSpy(&repeating, &GreenTimer::timeout);
    QElapsedTimer clock;
    qint64 firedAfter = -1;
    QObject::connect(&single, &GreenTimer::timeout, [&] { firedAfter = clock.elapsed(); });

    clock.start();
    single.start(120);
    repeating.start(50);
    ASSERT_TRUE(singleSpy.wait(waitCeilingMs(30000)));
    // Due 25 ms before its interval ends, give or take the millisecond rounding of the two clocks.
    EXPECT_GE(firedAfter, 120 - 25 - 2);
    EXPECT_EQ(singleSpy.count(), 1);
    while (repeatingSpy.count() < 3)
        ASSERT_TRUE(repeatingSpy.wait(waitCeilingMs(30000)));
    repeating.stop();
}

namespace {

// Runs work on the thread it lives on and waits for it. The work is handed over under a std::mutex and the
// thread is woken by an empty posted event, rather than by posting a closure: the sanitizer does not see
// the locks of Qt's event queue, so it would take the closure's captures for unsynchronised data.
class Runner : public QObject
{
public:
    void run(std::function<void()> work)
    {
        std::unique_lock lock(m_mutex);
        m_work = std::move(work);
        m_done = false;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        m_doneCondition.wait(lock, [this] { return m_done; });
    }

protected:
    bool event(QEvent *event) override
    {
        // The event itself was allocated under the mutex too.
        std::unique_lock lock(m_mutex);
        if (event->type() != QEvent::User) {
            lock.unlock();
            return QObject::event(event);
        }
        std::function<void()> work = std::move(m_work);
        lock.unlock();
        work();
        lock.lock();
        m_done = true;
        lock.unlock();
        m_doneCondition.notify_all();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_doneCondition;
    std::function<void()> m_work;
    bool m_done = false;
};

// An event loop thread whose end is ordered before whatever follows wait() for the sanitizer too.
class EventLoopThread : public QThread
{
protected:
    void run() override
    {
        exec();
        TsanAnnotations::release(this);
    }
};

// A thread with an event loop and a timer that lives there.
class TimerThread
{
public:
    TimerThread()
    {
        m_thread.start();
        m_runner.moveToThread(&m_thread);
        timer = new GreenTimer();
        timer->moveToThread(&m_thread);
    }
    ~TimerThread()
    {
        stopThread();
        delete timer;
    }
    template <typename F> auto onThread(F function)
    {
        std::invoke_result_t<F> result{};
        m_runner.run([&] { result = function(); });
        return result;
    }
    qsizetype queuedThere()
    {
        return onThread([] { return GreenTimerContext::instance()->queuedCount(); });
    }
    // Waits, running the calling thread's loop, until the thread's tick has emptied its queue.
    bool waitUntilQueueEmpty()
    {
        return QTest::qWaitFor([this] { return queuedThere() == 0; }, waitCeilingMs(30000));
    }
    void stopThread()
    {
        m_thread.quit();
        m_thread.wait();
        TsanAnnotations::acquire(&m_thread);
    }
    QThread *thread() { return &m_thread; }

    GreenTimer *timer = nullptr;

private:
    EventLoopThread m_thread;
    Runner m_runner;
};

} // namespace

TEST(GreenTimerThreadTest, TimerFiresOnTheThreadThatStartedIt)
{
    TimerThread thread;
    // Not a QSignalSpy: the signal comes on the timer's thread, and the spy's list is not guarded.
    std::atomic<QThread *> firedOn = nullptr;
    QObject::connect(
        thread.timer, &GreenTimer::timeout, thread.timer, [&] { firedOn = QThread::currentThread(); },
        Qt::DirectConnection);
    thread.onThread([&] {
        thread.timer->setSingleShot(true);
        thread.timer->start(0);
        return 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedOn.load() != nullptr; }, waitCeilingMs(30000)));
    EXPECT_EQ(firedOn.load(), thread.thread());
}

TEST(GreenTimerThreadTest, StopOrDestructionOnAnotherThreadRemovesTheEntryThere)
{
    LogCapture capture(QtWarningMsg);
    TimerThread thread;
    thread.onThread([&] {
        thread.timer->start(100000);
        return 0;
    });
    EXPECT_EQ(thread.queuedThere(), 1);
    EXPECT_FALSE(thread.timer->isActive()); // not in this thread's queue

    thread.timer->stop();
    EXPECT_TRUE(thread.waitUntilQueueEmpty());
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_TRUE(capture.messages().first().startsWith("GreenTimer stopped on a thread other than"));

    thread.onThread([&] {
        thread.timer->start(100000);
        return 0;
    });
    EXPECT_EQ(thread.queuedThere(), 1);
    delete thread.timer;
    thread.timer = nullptr;
    EXPECT_TRUE(thread.waitUntilQueueEmpty());
}

TEST(GreenTimerThreadTest, TimerOutlivingItsThreadCanBeReusedElsewhere)
{
    LogCapture capture(QtWarningMsg);
    TimerThread thread;
    thread.onThread([&] {
        thread.timer->start(100000);
        return 0;
    });
    thread.stopThread();

    int fired = 0;
    QObject::connect(thread.timer, &GreenTimer::timeout, [&] { ++fired; });
    thread.timer->setSingleShot(true);
    thread.timer->start(0);
    EXPECT_TRUE(thread.timer->isActive());
    tick();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('\n').toStdString();
}

TEST(GreenTimerThreadTest, TimersStoppedRestartedOrDestroyedElsewhereWhileTheirThreadFiresThem)
{
    // The owner thread ticks by hand without pause, so every tick fires all of its timers; this thread stops,
    // restarts and destroys them meanwhile, so each operation may land while the owner holds the timer as due
    // or runs its handler. Every handler touches its own timer; some destroy it themselves.
    enum class Fate { StopThenDestroy, Destroy, RestartHereThenDestroy, DestroyRacingItsOwnHandler };
    constexpr int kFates = 4;
    constexpr int kTimersPerRound = 32;
    constexpr qint64 kBudgetMs = 400;

    struct Cell
    {
        Fate fate = Fate::Destroy;
        std::atomic<GreenTimer *> timer = nullptr; // whoever takes it out of the cell deletes it
        std::atomic<int> fired = 0;
    };
    std::array<Cell, kTimersPerRound> cells;

    std::mutex mutex;
    std::condition_variable changed;
    int published = 0; // rounds handed to this thread
    bool finished = false;
    std::atomic<bool> roundDone = false;
    qsizetype leftQueued = 0;

    LogCapture capture(QtWarningMsg);
    std::unique_ptr<QThread> owner(QThread::create([&] {
        GreenTimerContext *context = GreenTimerContext::instance();
        QElapsedTimer clock;
        clock.start();
        // The first round runs whatever the clock says: a thread held up past the budget still tests once.
        for (int round = 1; round == 1 || clock.elapsed() < kBudgetMs; ++round) {
            for (int i = 0; i < kTimersPerRound; ++i) {
                Cell &cell = cells[i];
                cell.fate = Fate(i % kFates);
                cell.fired = 0;
                auto *timer = new GreenTimer();
                QObject::connect(timer, &GreenTimer::timeout, [timer, &cell] {
                    cell.fired.fetch_add(1);
                    EXPECT_TRUE(timer->isActive()); // repeating: already re-armed
                    if (cell.fate == Fate::DestroyRacingItsOwnHandler && cell.timer.exchange(nullptr) == timer) {
                        delete timer;
                        return;
                    }
                    QThread::yieldCurrentThread();
                });
                timer->start(0);
                cell.timer = timer;
            }
            {
                std::lock_guard lock(mutex);
                published = round;
            }
            changed.notify_all();
            while (!roundDone.load())
                context->onTick();
            roundDone = false;
            context->onTick(); // applies the last removals
            leftQueued = std::max(leftQueued, context->queuedCount());
        }
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }));
    owner->start();

    int rounds = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return finished || published > rounds; });
            if (finished)
                break;
            rounds = published;
        }
        for (int i = 0; i < kTimersPerRound; ++i) {
            Cell &cell = cells[i];
            switch (cell.fate) {
            case Fate::StopThenDestroy:
            case Fate::RestartHereThenDestroy: {
                GreenTimer *timer = cell.timer.exchange(nullptr);
                if (cell.fate == Fate::StopThenDestroy)
                    timer->stop();
                else
                    timer->start(100000);
                // Once the stop or restart has returned, the owner no longer fires it.
                const int firedBefore = cell.fired.load();
                QThread::yieldCurrentThread();
                EXPECT_EQ(cell.fired.load(), firedBefore);
                delete timer;
                break;
            }
            case Fate::Destroy:
            case Fate::DestroyRacingItsOwnHandler:
                delete cell.timer.exchange(nullptr);
                break;
            }
            QThread::yieldCurrentThread();
        }
        roundDone = true;
    }
    owner->wait();
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(leftQueued, 0);
    EXPECT_EQ(queuedHere(), 0);
    for (const QString &message : capture.messages())
        EXPECT_TRUE(message.startsWith("GreenTimer ")) << message.toStdString();
}
