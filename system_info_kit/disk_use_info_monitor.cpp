/*
 * Ties a new monitor to the worker shared by all monitors of its path, and has the worker
 * reconsider whether to run when a monitor comes or goes.
 */
#include "disk_use_info_monitor.h"

#include "impl/disk_use_info_monitor_impl.h"
#include "impl/disk_use_info_worker.h"

#include <QTimer>

using system_info_kit_impl::DiskUseInfoMonitorImpl;
using system_info_kit_impl::DiskUseInfoWorker;

DiskUseInfoMonitor *DiskUseInfoMonitor::create(const QString &path, QObject *parent)
{
    auto *monitor = new DiskUseInfoMonitorImpl(path, parent);
    DiskUseInfoWorker *worker = DiskUseInfoWorker::forPath(path);
    QObject::connect(worker, &DiskUseInfoWorker::diskUseInfoChanged, monitor,
                     &DiskUseInfoMonitorImpl::onDiskUseInfoChanged);
    // Re-evaluated from the event loop, once the monitor is gone and its connection with it.
    QObject::connect(monitor, &QObject::destroyed, worker, [worker] {
        QTimer::singleShot(0, worker, [worker] { worker->updateRunningState(); });
    });
    // Must follow the connect above: the worker starts only if it finds its signal connected.
    worker->updateRunningState();
    return monitor;
}
