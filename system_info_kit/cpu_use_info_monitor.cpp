#include "cpu_use_info_monitor.h"

#include "impl/cpu_use_info_monitor_impl.h"
#include "impl/cpu_use_info_worker.h"

#include <QTimer>

using system_info_kit_impl::CpuUseInfoMonitorImpl;
using system_info_kit_impl::CpuUseInfoWorker;

CpuUseInfoMonitor *CpuUseInfoMonitor::create(QObject *parent)
{
    auto *monitor = new CpuUseInfoMonitorImpl(parent);
    CpuUseInfoWorker *worker = CpuUseInfoWorker::instance();
    QObject::connect(worker, &CpuUseInfoWorker::cpuUseInfoChanged, monitor, &CpuUseInfoMonitorImpl::onCpuUseInfoChanged);
    // Re-evaluated from the event loop, once the monitor is gone and its connection with it.
    QObject::connect(monitor, &QObject::destroyed, worker, [worker] {
        QTimer::singleShot(0, worker, [worker] { worker->updateRunningState(); });
    });
    worker->updateRunningState();
    return monitor;
}
