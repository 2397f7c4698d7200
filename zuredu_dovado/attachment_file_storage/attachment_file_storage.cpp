#include "attachment_file_storage.h"

#include "impl/attachment_file_storage_impl.h"
#include "impl/attachment_file_work_pool.h"

#include "pool_threads.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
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
    if (!PoolThreads::startAllAndKeep(attachment_file_storage_impl::AttachmentFileWorkPool::instance()))
        qWarning() << "Not every thread of the attachment files' pool has started.";
}

void AttachmentFileStorage::beginStop()
{
    attachment_file_storage_impl::AttachmentFileWorkPool::setStopping();
}

void AttachmentFileStorage::stopThreads()
{
    beginStop();
    attachment_file_storage_impl::AttachmentFileWorkPool::instance()->waitForDone();
    // The results handed over meanwhile find their callers gone; their relays are let go here, the loop has ended.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
