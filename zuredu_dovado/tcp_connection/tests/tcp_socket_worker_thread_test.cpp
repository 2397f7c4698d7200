// The socket worker threads: one per CPU, each keeping to its own, and at the application's end: Qt delivers no event
// once the application object's destructor has begun, so the deletions queued to the threads (every closed
// connection's worker) must have been handled by then. The application object's destructor first calls
// handlePostedEventsOfSocketWorkerThreads.
#include "impl/shared_message_batch.h"
#include "impl/tcp_socket_worker_thread.h"
#include "test_timing.h"
#include "thread_affinity.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads;
using tcp_connection_impl::socketWorkerThreads;

// As many threads as the process has CPUs, each on a CPU of its own: no two of them ever queue on one CPU.
TEST(SocketWorkerThreadsTest, EachThreadKeepsToACpuOfItsOwn)
{
    const QList<int> processCpus = ThreadAffinity::cpusOfThread();
    const QList<tcp_connection_impl::TcpSocketWorkerThread *> &threads = socketWorkerThreads();
    ASSERT_EQ(threads.size(), processCpus.size());
    // Read from here, by the threads' ids: each thread keeps to its CPU as it starts.
    QList<QList<int>> cpusOfThreads;
    const auto readCpusOfThreads = [&] {
        cpusOfThreads.clear();
        for (const QString &task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("TcpSocketWorker"))
                cpusOfThreads.append(ThreadAffinity::cpusOfThread(task.toInt()));
        }
        // A thread just started may not carry its name yet.
        return cpusOfThreads.size() == threads.size()
            && std::all_of(cpusOfThreads.cbegin(), cpusOfThreads.cend(),
                           [](const QList<int> &cpus) { return cpus.size() == 1; });
    };
    EXPECT_TRUE(QTest::qWaitFor(readCpusOfThreads, waitCeilingMs(5000)));
    ASSERT_EQ(cpusOfThreads.size(), threads.size());
    std::set<int> cpusTaken;
    for (const QList<int> &cpus : std::as_const(cpusOfThreads)) {
        for (const int cpu : cpus) {
            EXPECT_TRUE(processCpus.contains(cpu)) << cpu;
            cpusTaken.insert(cpu);
        }
    }
    EXPECT_EQ(cpusTaken.size(), size_t(threads.size()));
}

// Every thread is kept busy while the deletions are queued behind its current work; the call returns only once
// each thread has deleted its object.
TEST(SocketWorkerThreadsTest, DeletionsQueuedBeforeTheEndAreHandledWhenTheCallReturns)
{
    const QList<tcp_connection_impl::TcpSocketWorkerThread *> &threads = socketWorkerThreads();
    ASSERT_FALSE(threads.isEmpty());
    QSemaphore busy;
    QSemaphore gate;
    std::atomic<int> deleted{0};
    // What this thread made is handed to the workers through Qt's event queue, whose lock the sanitizer does not see.
    for (tcp_connection_impl::TcpSocketWorkerThread *thread : threads) {
        TsanAnnotations::release(&gate);
        QMetaObject::invokeMethod(
            thread->sharedMessageBatchReceiver(),
            [&] {
                TsanAnnotations::acquire(&gate);
                busy.release();
                gate.acquire();
            },
            Qt::QueuedConnection);
        auto *object = new QObject;
        object->moveToThread(thread);
        QObject::connect(
            object, &QObject::destroyed, object,
            [&deleted, object] {
                TsanAnnotations::acquire(object);
                ++deleted;
            },
            Qt::DirectConnection);
        TsanAnnotations::release(object);
        object->deleteLater();
    }
    busy.acquire(int(threads.size()));

    std::atomic<int> deletedWhenReturned{-1};
    std::thread caller([&] {
        handlePostedEventsOfSocketWorkerThreads();
        deletedWhenReturned = deleted.load();
    });
    EXPECT_EQ(deleted.load(), 0);
    gate.release(int(threads.size()));
    caller.join();
    EXPECT_EQ(deletedWhenReturned.load(), int(threads.size()));
}

// A message encoded on the pool is announced to every worker thread by an event made on this thread. A thread may
// take it in a turn that began before the wake-up that the post brings (the post puts the event in the queue first,
// and wakes the thread after): the event itself is handed over, as a batch is. Each thread here is held inside a
// turn while the frames are announced, and then takes its posted events from there. Under the thread sanitizer, which
// does not see Qt's queue, an event not handed over is a data race, and the ThreadSanitizer build that halts on its
// first report ended the server at a page it sent.
TEST(SocketWorkerThreadsTest, AnnouncedFramesReachAThreadThatTakesThemInATurnBegunBefore)
{
    const QList<tcp_connection_impl::TcpSocketWorkerThread *> &threads = socketWorkerThreads();
    ASSERT_FALSE(threads.isEmpty());
    QSemaphore busy;
    QSemaphore gate;
    for (tcp_connection_impl::TcpSocketWorkerThread *thread : threads) {
        QObject *receiver = thread->sharedMessageBatchReceiver();
        QMetaObject::invokeMethod(
            receiver,
            [&busy, &gate, receiver] {
                busy.release();
                gate.acquire();
                QCoreApplication::sendPostedEvents(receiver);
            },
            Qt::QueuedConnection);
    }
    busy.acquire(int(threads.size()));
    tcp_connection_impl::announceEncodedFrames();
    gate.release(int(threads.size()));
    handlePostedEventsOfSocketWorkerThreads();
}
