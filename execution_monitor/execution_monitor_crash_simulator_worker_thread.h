#pragma once

#include <QThread>

// A thread whose run crashes under the execution monitor; used to test crash reporting from a worker.
class ExecutionMonitorCrashSimulatorWorkerThread : public QThread
{
public:
    using QThread::QThread;

protected:
    void run() override;
};
