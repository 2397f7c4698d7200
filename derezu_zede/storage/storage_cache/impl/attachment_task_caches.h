#pragma once

#include "attachment_download_task_dao.h"
#include "attachment_upload_task_dao.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace storage_cache_impl {

// The whole table of one kind of transfer task by attachment id, read on first use and then kept current by the
// writes made through the cache.
template <typename Task>
class TransferTaskMap
{
public:
    using Loader = std::function<QList<Task>()>;

    explicit TransferTaskMap(Loader loader)
        : m_loader(std::move(loader))
    {
    }

    QMap<qint64, Task> &map()
    {
        if (!m_map) {
            // Installed only once the table has been read, so a failed read is tried again next time.
            QMap<qint64, Task> loaded;
            for (const Task &task : m_loader())
                loaded.insert(task.attachmentId(), task);
            m_map = std::move(loaded);
        }
        return *m_map;
    }

    void clear() { m_map.reset(); }
    // The number of tasks held; 0 while the table is not loaded.
    qsizetype size() const { return m_map ? m_map->size() : 0; }

private:
    Loader m_loader;
    std::optional<QMap<qint64, Task>> m_map;
};

class AttachmentUploadTaskCache : public AttachmentUploadTaskDao
{
public:
    explicit AttachmentUploadTaskCache(AttachmentUploadTaskDao *wrapped);

    void insertOrReplaceAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    AttachmentUploadTask selectAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() override;

    void clear() { m_tasks.clear(); }
    QString toString() const;

private:
    AttachmentUploadTaskDao *m_wrapped;
    TransferTaskMap<AttachmentUploadTask> m_tasks;
};

class AttachmentDownloadTaskCache : public AttachmentDownloadTaskDao
{
public:
    explicit AttachmentDownloadTaskCache(AttachmentDownloadTaskDao *wrapped);

    void insertOrReplaceAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    AttachmentDownloadTask selectAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() override;

    void clear() { m_tasks.clear(); }
    QString toString() const;

private:
    AttachmentDownloadTaskDao *m_wrapped;
    TransferTaskMap<AttachmentDownloadTask> m_tasks;
};

} // namespace storage_cache_impl
