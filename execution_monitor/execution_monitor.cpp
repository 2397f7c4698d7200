/*
 * Provides the entry points that run code under the crash monitor and provoke crashes on purpose.
 * C++ exceptions are caught here, while hardware faults take the separate path that ends in the
 * stored crash handler.
 */
#include "execution_monitor.h"

#include "execution_monitor_crash_simulator_worker_thread.h"
#include "execution_monitor_impl_posix.h"

#include <QDebug>
#include <QThread>

#include <exception>

using execution_monitor_impl::ExecutionMonitorImpl;
using execution_monitor_impl::ExecutionMonitorImplPosix;

int ExecutionMonitor::execute(const std::function<void()> &body)
{
    // Called for its effect, before the body, so that a fault inside the body already finds the
    // thread monitored.
    ExecutionMonitorImplPosix::currentThreadMonitor();
    try {
        body();
        return 0;
    } catch (const std::exception &e) {
        qCritical() << "std::exception:" << e.what();
    } catch (...) {
        qCritical() << "Unexpected exception";
    }
    return 1;
}

void ExecutionMonitor::setCrashHandler(const CrashHandler &handler)
{
    ExecutionMonitorImpl::crashHandler() = handler;
}

void ExecutionMonitor::simulateCrashInCurrentThread()
{
    // A record at an address read from text, so that no compiler sees the null pointer coming.
    const quintptr record = quintptr(QByteArrayLiteral("0").toULongLong());
    // Reads address 0 + 16 = 16, in the unmapped first page; volatile keeps the unused read from
    // being dropped.
    const volatile qint64 *field = reinterpret_cast<const volatile qint64 *>(record + 16);
    const qint64 value = *field;
    Q_UNUSED(value)
}

void ExecutionMonitor::simulateCrashInWorkerThread()
{
    // Never deleted: the crash ends the process.
    auto *thread = new ExecutionMonitorCrashSimulatorWorkerThread();
    // Set before the start, because the crash text takes the thread's name from it.
    thread->setObjectName(QStringLiteral("ExecutionMonitorCrashSimulatorWorkerThread"));
    thread->start(QThread::currentThread()->priority());
}
