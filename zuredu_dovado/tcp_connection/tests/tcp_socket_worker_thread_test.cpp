// The socket worker threads: one per CPU, each keeping to its own, and at the application's end: Qt delivers no event
// once the application object's destructor has begun, so the deletions queued to the threads (every closed
// connection's worker) must have been handled by then. The application object's destructor first calls
// handlePostedEventsOfSocketWorkerThreads.
#include "impl/shared_message_batch.h"
#include "impl/tcp_socket_worker_thread.h"
#include "test_timing.h"
#include "tsan_annotations.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

using tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads;
using tcp_connection_impl::socketWorkerThreads;

// As many threads as the process has CPUs, each on a CPU of its own: no two of them ever queue on one CPU.
TEST(SocketWorkerThreadsTest, EachThreadKeepsToACpuOfItsOwn)
{
    cpu_set_t processCpus;
    CPU_ZERO(&processCpus);
    ASSERT_EQ(::sched_getaffinity(0, sizeof processCpus, &processCpus), 0);
    const QList<tcp_connection_impl::TcpSocketWorkerThread *> &threads = socketWorkerThreads();
    ASSERT_EQ(threads.size(), CPU_COUNT(&processCpus));
    // Read from here, by the threads' ids: each thread keeps to its CPU as it starts.
    std::vector<cpu_set_t> cpusOfThreads;
    const auto readCpusOfThreads = [&] {
        cpusOfThreads.clear();
        for (const QString &task :
             QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("TcpSocketWorker"))
                continue;
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            if (::sched_getaffinity(task.toInt(), sizeof cpus, &cpus) == 0)
                cpusOfThreads.push_back(cpus);
        }
        // A thread just started may not carry its name yet.
        return cpusOfThreads.size() == size_t(threads.size())
            && std::all_of(cpusOfThreads.cbegin(), cpusOfThreads.cend(),
                           [](const cpu_set_t &cpus) { return CPU_COUNT(&cpus) == 1; });
    };
    EXPECT_TRUE(QTest::qWaitFor(readCpusOfThreads, waitCeilingMs(5000)));
    ASSERT_EQ(cpusOfThreads.size(), size_t(threads.size()));
    std::set<int> cpusTaken;
    for (const cpu_set_t &cpus : cpusOfThreads) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &cpus)) {
                EXPECT_TRUE(CPU_ISSET(cpu, &processCpus)) << cpu;
                cpusTaken.insert(cpu);
            }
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
