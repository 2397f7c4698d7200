#pragma once

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace system_info_kit_impl {

// The common loop of the monitors' worker threads: one sample a second at the lowest priority, under
// the execution monitor, until interruption is requested. The loop and the sampling look for the
// interruption request, so a worker always ends by itself and is never killed.
//
// What a run of the thread leaves in the worker (the previous readings) is read by the next run, and the
// worker is destroyed on its owner's thread; stop() orders both after the thread's end.
class SamplingWorkerThread : public QThread
{
    Q_OBJECT

public:
    // Ends the thread and waits for it.
    void stop();

protected:
    explicit SamplingWorkerThread(QObject *parent);

    // One sample taken and emitted on the worker thread.
    virtual void sampleAndEmit() = 0;

private:
    void run() override;
    void sleepUnlessInterrupted(int milliseconds);

    // Standard primitives rather than QMutex and QWaitCondition: the wait inside Qt releases and retakes
    // the mutex where the thread sanitizer cannot see it.
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCondition;
};

}  // namespace system_info_kit_impl
