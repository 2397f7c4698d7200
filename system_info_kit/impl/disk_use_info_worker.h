#pragma once

#include "disk_use_info.h"
#include "sampling_worker_thread.h"

#include <QString>

namespace system_info_kit_impl {

// The disk sampler of one path, shared by all monitors of that path: a child of the application object
// named "DiskUseInfoWorker", running while a monitor listens, deleted after the last one is gone.
class DiskUseInfoWorker : public SamplingWorkerThread
{
    Q_OBJECT

public:
    // The worker of the path (in native separators), created when there is none.
    static DiskUseInfoWorker *forPath(const QString &path);
    ~DiskUseInfoWorker() override;

    const QString &path() const { return m_path; }

    // One sample of the path.
    DiskUseInfo fetch();

    // Starts the thread when a monitor listens; otherwise stops it and deletes the worker later.
    void updateRunningState();

signals:
    void diskUseInfoChanged(DiskUseInfo diskUseInfo);

private:
    DiskUseInfoWorker(const QString &path, QObject *parent);
    void sampleAndEmit() override;

    QString m_path;
};

}  // namespace system_info_kit_impl
