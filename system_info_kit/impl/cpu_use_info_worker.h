#pragma once

#include "cpu_use_info.h"
#include "proc_readings.h"
#include "sampling_worker_thread.h"

namespace system_info_kit_impl {

// The one processor sampler of the process, shared by all processor monitors; it runs while at least
// one of them is connected.
class CpuUseInfoWorker : public SamplingWorkerThread
{
    Q_OBJECT

public:
    static CpuUseInfoWorker *instance();
    ~CpuUseInfoWorker() override;

    // One sample: the shares since the previous successful sample (the first one since start).
    CpuUseInfo fetch();

    // Starts the thread when a monitor listens, stops it when none does.
    void updateRunningState();

signals:
    void cpuUseInfoChanged(CpuUseInfo cpuUseInfo);

private:
    CpuUseInfoWorker();
    void sampleAndEmit() override;

    // Touched only by the worker thread.
    CpuTimes m_previousTimes;
};

}  // namespace system_info_kit_impl
