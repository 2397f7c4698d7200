#include "impl/epoll_event_dispatcher.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

using tcp_connection_impl::EpollEventDispatcher;

namespace {

int waitMsec()
{
    return waitCeilingMs(10000);
}

// Runs its function when it reaches its receiver; the receiving thread deletes it, so nothing of it is shared.
class RunEvent : public QEvent
{
public:
    static inline const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());
    explicit RunEvent(std::function<void()> function)
        : QEvent(kType)
        , m_function(std::move(function))
    {
    }
    std::function<void()> m_function;
};

class RunContext : public QObject
{
public:
    bool event(QEvent *event) override
    {
        TsanAnnotations::acquire(event); // built on the test's thread
        if (event->type() != RunEvent::kType)
            return QObject::event(event);
        static_cast<RunEvent *>(event)->m_function();
        return true;
    }
};

// A thread whose event loop runs on the epoll dispatcher; the test body reaches it through run().
class DispatcherThread
{
public:
    DispatcherThread()
    {
        m_dispatcher = new EpollEventDispatcher;
        m_dispatcher->setTurnEndHandler([this] {
            ++m_turnEnds;
            TsanAnnotations::release(&m_turnEnds); // the thread's last word before it ends
        });
        m_thread.setEventDispatcher(m_dispatcher);
        m_thread.start();
        m_context.moveToThread(&m_thread);
    }
    ~DispatcherThread()
    {
        m_thread.quit();
        m_thread.wait();
        TsanAnnotations::acquire(&m_turnEnds);
    }

    // Runs the function on the thread and waits for it.
    void run(const std::function<void()> &function)
    {
        QSemaphore done;
        auto *event = new RunEvent([&] {
            function();
            TsanAnnotations::release(&done); // the semaphore orders nothing for the thread sanitizer
            done.release();
        });
        TsanAnnotations::release(event);
        QCoreApplication::postEvent(&m_context, event);
        ASSERT_TRUE(done.tryAcquire(1, waitMsec()));
        TsanAnnotations::acquire(&done);
    }

    // Two round trips through the thread: the second function runs in a later turn than the first, so every
    // readiness and due timer there was when this is called has been reported by the time it returns.
    void settle()
    {
        run([] {});
        run([] {});
    }

    QObject *context() { return &m_context; }
    int turnEnds() const { return m_turnEnds.load(); }

private:
    QThread m_thread;
    EpollEventDispatcher *m_dispatcher;
    RunContext m_context;
    std::atomic<int> m_turnEnds{0};
};

// Waits on the test's thread until the condition holds; the dispatcher thread does the work.
bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, waitMsec());
}

struct SocketPair
{
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0); }
    ~SocketPair()
    {
        for (int fd : fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    int fds[2] = {-1, -1};
};

TEST(EpollEventDispatcherTest, EventsPostedFromManyThreadsAllArriveInOrderPerSender)
{
    DispatcherThread thread;
    constexpr int kSenders = 4;
    constexpr int kCalls = 2000;
    std::vector<int> lastSeen(kSenders, -1);
    std::atomic<int> outOfOrder{0};
    std::atomic<int> total{0};
    std::vector<std::unique_ptr<QThread>> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back(QThread::create([&, s] {
            for (int i = 0; i < kCalls; ++i) {
                auto *event = new RunEvent([&, s, i] {
                    if (lastSeen[static_cast<size_t>(s)] != i - 1)
                        ++outOfOrder;
                    lastSeen[static_cast<size_t>(s)] = i;
                    ++total;
                });
                TsanAnnotations::release(event);
                QCoreApplication::postEvent(thread.context(), event);
            }
        }));
        senders.back()->start();
    }
    for (auto &sender : senders)
        sender->wait();
    EXPECT_TRUE(waitUntil([&] { return total.load() == kSenders * kCalls; }));
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_GT(thread.turnEnds(), 0);
}

TEST(EpollEventDispatcherTest, TimersFireAtTheirIntervalAndStopWhenKilled)
{
    DispatcherThread thread;
    std::atomic<int> singleShots{0};
    std::atomic<int> repeats{0};
    std::atomic<int> zeroTimerRuns{0};
    std::atomic<qint64> singleShotAfterMsec{0};
    QTimer *repeating = nullptr;
    QTimer *zero = nullptr;
    QElapsedTimer started;
    thread.run([&] {
        started.start();
        QTimer::singleShot(30, thread.context(), [&] {
            singleShotAfterMsec = started.elapsed();
            ++singleShots;
        });
        repeating = new QTimer(thread.context());
        repeating->setTimerType(Qt::PreciseTimer);
        QObject::connect(repeating, &QTimer::timeout, [&] {
            // Stopped from its own handler after the fifth time.
            if (++repeats == 5)
                repeating->stop();
        });
        repeating->start(5);
        // A zero timer runs once per turn without starving the rest of the loop.
        zero = new QTimer(thread.context());
        QObject::connect(zero, &QTimer::timeout, [&] {
            if (++zeroTimerRuns == 100)
                zero->stop();
        });
        zero->start(0);
    });
    EXPECT_TRUE(waitUntil([&] { return singleShots.load() == 1 && repeats.load() == 5; }));
    EXPECT_TRUE(waitUntil([&] { return zeroTimerRuns.load() == 100; }));
    // A later timer marks a time by which the stopped ones would have run again.
    std::atomic<bool> isLaterFired{false};
    thread.run([&] { QTimer::singleShot(40, thread.context(), [&] { isLaterFired = true; }); });
    EXPECT_TRUE(waitUntil([&] { return isLaterFired.load(); }));
    EXPECT_EQ(singleShots.load(), 1);
    EXPECT_EQ(repeats.load(), 5);
    EXPECT_EQ(zeroTimerRuns.load(), 100);
    EXPECT_GE(singleShotAfterMsec.load(), 29);

    int remaining = -2;
    int remainingOfStopped = -2;
    qint64 elapsedMsec = -1;
    thread.run([&] {
        QElapsedTimer sinceStart;
        sinceStart.start();
        repeating->start(60000);
        remaining = repeating->remainingTime();
        elapsedMsec = sinceStart.elapsed();
        repeating->stop();
        remainingOfStopped = repeating->remainingTime();
    });
    // Whatever time the thread lost between the two calls, and no more, is gone from the interval.
    EXPECT_GE(remaining, 60000 - elapsedMsec - 1);
    EXPECT_LE(remaining, 60000);
    EXPECT_EQ(remainingOfStopped, -1);
}

TEST(EpollEventDispatcherTest, TimersMoveWithTheirObjectToAnotherDispatcher)
{
    DispatcherThread first;
    DispatcherThread second;
    std::atomic<int> fired{0};
    std::atomic<QThread *> firedOn{nullptr};
    auto *object = new QTimer;
    object->setInterval(20);
    QObject::connect(object, &QTimer::timeout, [&] {
        firedOn = QThread::currentThread();
        ++fired;
    });
    object->moveToThread(first.context()->thread());
    QThread *target = second.context()->thread();
    first.run([&] {
        object->start();
        object->moveToThread(target);
    });
    EXPECT_TRUE(waitUntil([&] { return fired.load() >= 2; }));
    EXPECT_EQ(firedOn.load(), target);
    second.run([&] { delete object; });
}

TEST(EpollEventDispatcherTest, SocketNotifiersFollowReadinessAndTheirEnabledState)
{
    DispatcherThread thread;
    SocketPair pair;
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    thread.run([&] {
        readNotifier = new QSocketNotifier(pair.fds[0], QSocketNotifier::Read, thread.context());
        QObject::connect(readNotifier, &QSocketNotifier::activated, [&] {
            char buffer[64];
            while (read(pair.fds[0], buffer, sizeof(buffer)) > 0) {
            }
            ++reads;
        });
        // A write notifier on the same descriptor: switched on and off again within one turn it costs nothing
        // and reports nothing; left on, it reports the writable socket once per turn until it is switched off.
        writeNotifier = new QSocketNotifier(pair.fds[0], QSocketNotifier::Write, thread.context());
        writeNotifier->setEnabled(false);
        writeNotifier->setEnabled(true);
        writeNotifier->setEnabled(false);
        QObject::connect(writeNotifier, &QSocketNotifier::activated, [&] {
            if (++writes == 3)
                writeNotifier->setEnabled(false);
        });
    });
    thread.settle();
    EXPECT_EQ(reads.load(), 0);
    EXPECT_EQ(writes.load(), 0);

    ASSERT_EQ(write(pair.fds[1], "ping", 4), 4);
    EXPECT_TRUE(waitUntil([&] { return reads.load() == 1; }));
    thread.run([&] { writeNotifier->setEnabled(true); });
    EXPECT_TRUE(waitUntil([&] { return writes.load() == 3; }));

    // Disabled, the read notifier misses nothing: the data waits and is reported once it is enabled again.
    thread.run([&] { readNotifier->setEnabled(false); });
    ASSERT_EQ(write(pair.fds[1], "pong", 4), 4);
    thread.settle();
    EXPECT_EQ(reads.load(), 1);
    thread.run([&] { readNotifier->setEnabled(true); });
    EXPECT_TRUE(waitUntil([&] { return reads.load() == 2; }));
    EXPECT_EQ(writes.load(), 3);

    // The peer's close reaches the read notifier.
    close(pair.fds[1]);
    pair.fds[1] = -1;
    EXPECT_TRUE(waitUntil([&] { return reads.load() >= 3; }));
    thread.run([&] {
        delete readNotifier;
        delete writeNotifier;
    });
}

TEST(EpollEventDispatcherTest, ADescriptorNumberReusedWithinOneTurnIsWatchedAgain)
{
    DispatcherThread thread;
    SocketPair spare;
    std::atomic<int> reads{0};
    int reusedFd = -1;
    int peerFd = -1;
    thread.run([&] {
        // The old socket's notifier goes away and the socket is closed; a new socket gets the same number and a
        // notifier of its own before the dispatcher next waits.
        int oldPair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, oldPair), 0);
        auto *oldNotifier = new QSocketNotifier(oldPair[0], QSocketNotifier::Read);
        QCoreApplication::processEvents(); // the old socket is in the epoll set now
        delete oldNotifier;
        close(oldPair[1]);
        int newPair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, newPair), 0);
        // The new socket takes the old one's number in one step, which closes the old one: a close and a new
        // socket would leave the number to whichever thread of the program opens a descriptor in between.
        ASSERT_EQ(dup2(newPair[0], oldPair[0]), oldPair[0]);
        close(newPair[0]);
        reusedFd = oldPair[0];
        peerFd = newPair[1];
        auto *notifier = new QSocketNotifier(reusedFd, QSocketNotifier::Read, thread.context());
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            char buffer[16];
            while (read(reusedFd, buffer, sizeof(buffer)) > 0) {
            }
            ++reads;
        });
    });
    ASSERT_EQ(write(peerFd, "x", 1), 1);
    EXPECT_TRUE(waitUntil([&] { return reads.load() == 1; }));
    thread.run([&] { qDeleteAll(thread.context()->findChildren<QSocketNotifier *>()); });
    close(reusedFd);
    close(peerFd);
}

TEST(EpollEventDispatcherTest, QuitEndsTheLoopWhileItWaits)
{
    std::atomic<bool> isAboutToBlock{false};
    auto thread = std::make_unique<QThread>();
    auto *dispatcher = new EpollEventDispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { isAboutToBlock = true; });
    thread->setEventDispatcher(dispatcher);
    thread->start();
    ASSERT_TRUE(waitUntil([&] { return isAboutToBlock.load(); }));
    thread->quit();
    EXPECT_TRUE(thread->wait(waitMsec()));
}

} // namespace
