#pragma once

#include "attachment_transfer_task.h"

#include <QList>
#include <QtGlobal>

// The ATTACHMENT_UPLOAD_TASK table: at most one upload task per attachment.
class AttachmentUploadTaskDao
{
public:
    virtual ~AttachmentUploadTaskDao() = default;

    virtual void insertOrReplaceAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    virtual void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual AttachmentUploadTask selectAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentUploadTask> selectAllAttachmentUploadTasks() = 0;
};
