#pragma once

// The upload tasks of attachments: at most one per attachment, naming the local file it reads and whether it
// runs. Every change is announced.

#include "attachment_transfer_task.h"
#include "flat_set.h"

#include <QList>
#include <QObject>

class AttachmentUploadTaskEngine : public QObject
{
public:
    explicit AttachmentUploadTaskEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Refused when the attachment does not exist or already has an upload task.
    virtual void createAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    // Replaces the attachment's task; refused when it has none.
    virtual void updateAttachmentUploadTask(const AttachmentUploadTask &task) = 0;
    // Refused when the attachment has no task.
    virtual void deleteAttachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    // Deletes the tasks of those attachments that have one; the other ids are passed over without a word.
    virtual void deleteAttachmentUploadTasksByAttachmentIds(const FlatSet<qint64> &attachmentIds) = 0;
    // The null task when the attachment has none.
    virtual AttachmentUploadTask attachmentUploadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentUploadTask> allAttachmentUploadTasks() = 0;
};
