#pragma once

// The two transfer task engines: one design, applied to the upload and to the download tasks.

#include "attachment_download_task_engine.h"
#include "attachment_upload_task_engine.h"

class Engine;
class EngineEvent;
class QTimer;
class Storage;

namespace engine_impl {

class AttachmentUploadTaskEngineImpl : public AttachmentUploadTaskEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    AttachmentUploadTaskEngineImpl(Storage *storage, Engine *engine);

    void createAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void updateAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentUploadTasksByAttachmentIds(const FlatSet<qint64> &attachmentIds) override;
    AttachmentUploadTask attachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentUploadTask> allAttachmentUploadTasks() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
};

class AttachmentDownloadTaskEngineImpl : public AttachmentDownloadTaskEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent. Starts the hourly sweep of dangling tasks; the first runs an
    // hour after construction.
    AttachmentDownloadTaskEngineImpl(Storage *storage, Engine *engine);

    void createAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    void deleteAttachmentDownloadTasksByAttachmentIds(const FlatSet<qint64> &attachmentIds) override;
    AttachmentDownloadTask attachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentDownloadTask> allAttachmentDownloadTasks() override;
    void deleteDanglingAttachmentDownloadTasks() override;

    // A completed task whose file is missing or unreadable, whose attachment is gone, or whose file size
    // differs from its attachment's. A task that is not completed never is.
    bool isDangling(const AttachmentDownloadTask &task) const;

    static constexpr int kSweepIntervalMillis = 3600000;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
    QTimer *m_sweepTimer;
};

} // namespace engine_impl
