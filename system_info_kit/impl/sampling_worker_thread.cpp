#include "sampling_worker_thread.h"

#include "execution_monitor.h"
#include "thread_priority.h"
#include "tsan_annotations.h"

#include <QDebug>

#include <chrono>

namespace system_info_kit_impl {

namespace {

constexpr int kSampleIntervalMs = 1000;
constexpr int kStopTimeoutMs = 2000;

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
        ThreadPriority::lowerCurrentThread();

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
