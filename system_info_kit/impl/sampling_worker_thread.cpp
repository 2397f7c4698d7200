#include "sampling_worker_thread.h"

#include "execution_monitor.h"
#include "tsan_annotations.h"

#include <QDebug>

#include <chrono>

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
        std::lock_guard locker(m_sleepMutex);
        m_sleepCondition.notify_all();
    }
    if (!wait(kStopTimeoutMs)) {
        qCritical() << "Can't normally exit thread in time; waiting for it to end";
        wait();
    }
    // The end of run(), which QThread::wait reports through locks the sanitizer cannot see.
    TsanAnnotations::acquire(this);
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
    TsanAnnotations::release(this);
}

void SamplingWorkerThread::sleepUnlessInterrupted(int milliseconds)
{
    std::unique_lock locker(m_sleepMutex);
    m_sleepCondition.wait_for(locker, std::chrono::milliseconds(milliseconds),
                              [this] { return isInterruptionRequested(); });
}

}  // namespace system_info_kit_impl
