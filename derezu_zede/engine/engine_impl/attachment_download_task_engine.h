#pragma once

// The download tasks of attachments: at most one per attachment, naming the local file it writes and whether it
// runs or is done. Every change is announced. Once an hour the completed tasks whose file no longer matches its
// attachment are removed.

#include "attachment_transfer_task.h"
#include "flat_set.h"

#include <QList>
#include <QObject>

class AttachmentDownloadTaskEngine : public QObject
{
public:
    explicit AttachmentDownloadTaskEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Refused when the attachment does not exist or already has a download task.
    virtual void createAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    // Replaces the attachment's task; refused when it has none.
    virtual void updateAttachmentDownloadTask(const AttachmentDownloadTask &task) = 0;
    // Refused when the attachment has no task.
    virtual void deleteAttachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    // Deletes the tasks of those attachments that have one; the other ids are passed over without a word.
    virtual void deleteAttachmentDownloadTasksByAttachmentIds(const FlatSet<qint64> &attachmentIds) = 0;
    // The null task when the attachment has none.
    virtual AttachmentDownloadTask attachmentDownloadTaskByAttachmentId(qint64 attachmentId) = 0;
    virtual QList<AttachmentDownloadTask> allAttachmentDownloadTasks() = 0;
    // Deletes every completed task whose file is gone, whose attachment is gone, or whose file size differs from
    // its attachment's.
    virtual void deleteDanglingAttachmentDownloadTasks() = 0;
};
