/*
 * Creates the concrete storage behind the abstract interface and steers the shared pool of file
 * work from start to stop.
 */
#include "attachment_file_storage.h"

#include "impl/attachment_file_storage_impl.h"
#include "impl/attachment_file_work_pool.h"

#include "pool_threads.h"

#include <QDebug>
#include <QThreadPool>

AttachmentFileStorage *AttachmentFileStorage::create(Engine *engine, const QString &attachmentsDir, QObject *parent,
                                                     StartingDatabase database)
{
    return new attachment_file_storage_impl::AttachmentFileStorageImpl(engine, attachmentsDir, parent, database);
}

AttachmentFileStorage::AttachmentFileStorage(QObject *parent)
    : QObject(parent)
{
}

void AttachmentFileStorage::startThreads()
{
    // A thread that fails to start is only logged, and start-up goes on.
    if (!PoolThreads::startAllAndKeep(attachment_file_storage_impl::AttachmentFileWorkPool::instance()))
        qWarning() << "Not every thread of the attachment files' pool has started.";
}

void AttachmentFileStorage::beginStop()
{
    attachment_file_storage_impl::AttachmentFileWorkPool::setStopping();
}

void AttachmentFileStorage::stopThreads()
{
    // Stopping is flagged before the wait, even if beginStop() ran earlier, so that copies not yet
    // begun do not prolong it.
    beginStop();
    attachment_file_storage_impl::AttachmentFileWorkPool::instance()->waitForDone();
}
