// The socket worker threads: one per CPU, each keeping to its own, and at the application's end: Qt delivers no event
// once the application object's destructor has begun, so the deletions queued to the threads (every closed
// connection's worker) must have been handled by then. The application object's destructor first calls
// handlePostedEventsOfSocketWorkerThreads.
#include "impl/shared_message_batch.h"
#include "impl/tcp_socket_worker_thread.h"
#include "tsan_annotations.h"

#include <QObject>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <set>
#include <thread>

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
    std::set<int> cpusTaken;
    for (tcp_connection_impl::TcpSocketWorkerThread *thread : threads) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        QMetaObject::invokeMethod(
            thread->sharedMessageBatchReceiver(), [&cpus] { ::sched_getaffinity(0, sizeof cpus, &cpus); },
            Qt::BlockingQueuedConnection);
        ASSERT_EQ(CPU_COUNT(&cpus), 1);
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
