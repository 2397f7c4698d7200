/*
 * Declares two parallel implementations, one for upload tasks and one for download tasks, each
 * over its own table. Both work through a DaoContext handed in at construction and hold no task
 * data themselves, so each select goes to the database.
 */
#pragma once

#include "attachment_download_task_dao.h"
#include "attachment_upload_task_dao.h"

namespace storage_impl {

class DaoContext;

class AttachmentUploadTaskDaoImpl : public AttachmentUploadTaskDao
{
public:
    explicit AttachmentUploadTaskDaoImpl(DaoContext *context);

    void insertOrReplaceAttachmentUploadTask(const AttachmentUploadTask &task) override;
    void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    AttachmentUploadTask selectAttachmentUploadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() override;

private:
    // Borrowed, not owned: the context has to live longer than this object.
    DaoContext *m_context;
};

class AttachmentDownloadTaskDaoImpl : public AttachmentDownloadTaskDao
{
public:
    explicit AttachmentDownloadTaskDaoImpl(DaoContext *context);

    void insertOrReplaceAttachmentDownloadTask(const AttachmentDownloadTask &task) override;
    void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    AttachmentDownloadTask selectAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) override;
    QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() override;

private:
    // Borrowed in the same way; both classes can work on one context.
    DaoContext *m_context;
};

} // namespace storage_impl
