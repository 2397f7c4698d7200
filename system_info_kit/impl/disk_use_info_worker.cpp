/*
 * Measures one path's size and its volume's space on a background thread. forPath() finds or
 * creates the worker, the sampling loop emits what fetch() returns, and updateRunningState()
 * starts or retires the worker according to its signal connections. Once a worker is retired,
 * forPath() creates a fresh one for that path.
 */
#include "disk_use_info_worker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMetaMethod>

#include <sys/statvfs.h>

namespace system_info_kit_impl {

namespace {

const QString kObjectName = QStringLiteral("DiskUseInfoWorker");

}  // namespace

DiskUseInfoWorker *DiskUseInfoWorker::forPath(const QString &path)
{
    const QString nativePath = QDir::toNativeSeparators(path);
    QCoreApplication *application = QCoreApplication::instance();
    const QList<DiskUseInfoWorker *> workers =
        application->findChildren<DiskUseInfoWorker *>(kObjectName, Qt::FindDirectChildrenOnly);
    for (DiskUseInfoWorker *worker : workers) {
        // Paths are compared as text, so /data and /data/ get separate workers.
        if (worker->m_path == nativePath)
            return worker;
    }
    // The worker becomes a child of the application object, so this must run in that object's
    // thread.
    return new DiskUseInfoWorker(nativePath, application);
}

DiskUseInfoWorker::DiskUseInfoWorker(const QString &path, QObject *parent)
    : SamplingWorkerThread(parent)
    , m_path(path)
{
    qRegisterMetaType<DiskUseInfo>("DiskUseInfo");
    setObjectName(kObjectName);
}

DiskUseInfoWorker::~DiskUseInfoWorker()
{
    if (isRunning())
        stop();
}

DiskUseInfo DiskUseInfoWorker::fetch()
{
    const QFileInfo info(m_path);

    // The volume of the path itself: a directory that is a mount point belongs to the mounted volume.
    qint64 total = 0;
    qint64 free = 0;
    struct statvfs volume = {};
    if (::statvfs(QFile::encodeName(m_path).constData(), &volume) == 0) {
        // Block counts are in units of f_frsize: 1000 blocks of 4096 bytes make 4096000 bytes. If
        // statvfs fails, both figures stay 0.
        total = static_cast<qint64>(volume.f_blocks) * static_cast<qint64>(volume.f_frsize);
        free = static_cast<qint64>(volume.f_bfree) * static_cast<qint64>(volume.f_frsize);
    }

    qint64 used = 0;
    if (info.isFile()) {
        used = info.size();
    } else if (info.isDir()) {
        QDirIterator it(m_path, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Checked for each file because stop() waits for the walk to end; sampleAndEmit() then
            // drops the null sample returned here.
            if (isInterruptionRequested())
                return DiskUseInfo();
            it.next();
            used += it.fileInfo().size();
        }
    } else {
        return DiskUseInfo();
    }
    return DiskUseInfo(m_path, total, free, used);
}

void DiskUseInfoWorker::updateRunningState()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&DiskUseInfoWorker::diskUseInfoChanged))) {
        if (!isRunning())
            start(QThread::LowestPriority);
    } else if (isRunning()) {
        stop();
        // A retired worker must not be found for a new monitor of its path before it is gone.
        setObjectName(QString());
        deleteLater();
    }
}

void DiskUseInfoWorker::sampleAndEmit()
{
    const DiskUseInfo info = fetch();
    if (!isInterruptionRequested())
        emit diskUseInfoChanged(info);
}

}  // namespace system_info_kit_impl
