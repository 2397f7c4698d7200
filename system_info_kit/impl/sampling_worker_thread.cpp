#include "sampling_worker_thread.h"

#include "execution_monitor.h"

#include <QDebug>
#include <QDeadlineTimer>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace system_info_kit_impl {

namespace {

constexpr int kSampleIntervalMs = 1000;
constexpr int kStopTimeoutMs = 2000;
constexpr int kLowestPriorityNiceValue = 19;

}  // namespace

SamplingWorkerThread::SamplingWorkerThread(QObject *parent)
    : QThread(parent)
{
}

void SamplingWorkerThread::stop()
{
    requestInterruption();
    {
        // Under the mutex, so that a loop that has just checked the request cannot miss the wake-up.
        QMutexLocker locker(&m_sleepMutex);
        m_sleepCondition.wakeAll();
    }
    if (!wait(kStopTimeoutMs)) {
        qCritical() << "Can't normally exit thread in time; waiting for it to end";
        wait();
    }
}

void SamplingWorkerThread::run()
{
    ExecutionMonitor::execute([this] {
        // Qt's thread priorities do not apply to ordinary Linux threads; the nice value of this thread does.
        const auto threadId = static_cast<id_t>(::syscall(SYS_gettid));
        if (::setpriority(PRIO_PROCESS, threadId, kLowestPriorityNiceValue) != 0)
            qWarning() << "Cannot lower the priority of the sampling thread";

        while (!isInterruptionRequested()) {
            sampleAndEmit();
            sleepUnlessInterrupted(kSampleIntervalMs);
        }
    });
}

void SamplingWorkerThread::sleepUnlessInterrupted(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QMutexLocker locker(&m_sleepMutex);
    while (!isInterruptionRequested() && !deadline.hasExpired())
        m_sleepCondition.wait(&m_sleepMutex, deadline);
}

}  // namespace system_info_kit_impl
