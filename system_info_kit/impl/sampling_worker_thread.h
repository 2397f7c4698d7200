#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace system_info_kit_impl {

// The common loop of the monitors' worker threads: one sample a second at the lowest priority, under
// the execution monitor, until interruption is requested. The loop and the sampling look for the
// interruption request, so a worker always ends by itself and is never killed.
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

    QMutex m_sleepMutex;
    QWaitCondition m_sleepCondition;
};

}  // namespace system_info_kit_impl
