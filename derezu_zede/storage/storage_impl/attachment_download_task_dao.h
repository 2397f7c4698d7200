#pragma once

#include "attachment_transfer_task.h"

#include <QList>
#include <QtGlobal>

// The ATTACHMENT_DOWNLOAD_TASK table: at most one download task per attachment.
class AttachmentDownloadTaskDao
{
public:
    virtual ~AttachmentDownloadTaskDao() = default;

    virtual void insertOrReplaceAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    virtual void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual AttachmentDownloadTask selectAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentDownloadTask> selectAllAttachmentDownloadTasks() = 0;
};
