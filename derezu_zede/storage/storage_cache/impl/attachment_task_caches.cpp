/*
 * Serves upload and download tasks from a map of the whole table, keyed by attachment id. The
 * first call that needs the map loads it through the lambda given to the constructor. Writes go to
 * the wrapped DAO first and are then repeated in the map, so later reads need no database call.
 * The two classes work alike, each on its own table.
 */
#include "attachment_task_caches.h"

namespace storage_cache_impl {

namespace {

// Gives for example "AttachmentUploadTaskCache[3]" for three held tasks.
QString countText(QLatin1StringView className, qsizetype count)
{
    return className + QLatin1Char('[') + QString::number(count) + QLatin1Char(']');
}

} // namespace

AttachmentUploadTaskCache::AttachmentUploadTaskCache(AttachmentUploadTaskDao *wrapped)
    : m_wrapped(wrapped)
    , m_tasks([wrapped] { return wrapped->selectAllAttachmentUploadTasks(); })
{
}

void AttachmentUploadTaskCache::insertOrReplaceAttachmentUploadTask(const AttachmentUploadTask &task)
{
    m_wrapped->insertOrReplaceAttachmentUploadTask(task);
    // If the table was not loaded yet, map() reads it now, after the write, and this insert merely
    // repeats the row. A task already held for the attachment is replaced.
    m_tasks.map().insert(task.attachmentId(), task);
}

void AttachmentUploadTaskCache::deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    m_wrapped->deleteAttachmentUploadTaskByAttachmentId(attachmentId);
    m_tasks.map().remove(attachmentId);
}

AttachmentUploadTask AttachmentUploadTaskCache::selectAttachmentUploadTaskByAttachmentId(qint64 attachmentId)
{
    // An attachment without a task gives a default-constructed task.
    return m_tasks.map().value(attachmentId);
}

QList<AttachmentUploadTask> AttachmentUploadTaskCache::selectAllAttachmentUploadTasks()
{
    // The tasks come in ascending order of attachment id, the order of the map.
    return m_tasks.map().values();
}

QString AttachmentUploadTaskCache::toString() const
{
    // size() does not load the table, so printing the cache causes no database read.
    return countText(QLatin1StringView("AttachmentUploadTaskCache"), m_tasks.size());
}

AttachmentDownloadTaskCache::AttachmentDownloadTaskCache(AttachmentDownloadTaskDao *wrapped)
    : m_wrapped(wrapped)
    , m_tasks([wrapped] { return wrapped->selectAllAttachmentDownloadTasks(); })
{
}

void AttachmentDownloadTaskCache::insertOrReplaceAttachmentDownloadTask(const AttachmentDownloadTask &task)
{
    m_wrapped->insertOrReplaceAttachmentDownloadTask(task);
    m_tasks.map().insert(task.attachmentId(), task);
}

void AttachmentDownloadTaskCache::deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    m_wrapped->deleteAttachmentDownloadTaskByAttachmentId(attachmentId);
    m_tasks.map().remove(attachmentId);
}

AttachmentDownloadTask AttachmentDownloadTaskCache::selectAttachmentDownloadTaskByAttachmentId(qint64 attachmentId)
{
    return m_tasks.map().value(attachmentId);
}

QList<AttachmentDownloadTask> AttachmentDownloadTaskCache::selectAllAttachmentDownloadTasks()
{
    return m_tasks.map().values();
}

QString AttachmentDownloadTaskCache::toString() const
{
    return countText(QLatin1StringView("AttachmentDownloadTaskCache"), m_tasks.size());
}

} // namespace storage_cache_impl
