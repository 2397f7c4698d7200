#pragma once

// Events of attachments and of their upload and download tasks.

#include "attachment.h"
#include "attachment_transfer_task.h"
#include "engine_event.h"

#include <QtGlobal>

class AttachmentCreatedEngineEvent : public EngineEvent
{
public:
    explicit AttachmentCreatedEngineEvent(const Attachment &attachment)
        : EngineEvent(EngineEventType::AttachmentCreated)
        , m_attachment(attachment)
    {
    }

    const Attachment &attachment() const { return m_attachment; }

private:
    Attachment m_attachment;
};

class AttachmentUpdatedEngineEvent : public EngineEvent
{
public:
    // attachment: as stored; oldAttachment: as it was before.
    AttachmentUpdatedEngineEvent(const Attachment &attachment, const Attachment &oldAttachment)
        : EngineEvent(EngineEventType::AttachmentUpdated)
        , m_attachment(attachment)
        , m_oldAttachment(oldAttachment)
    {
    }

    const Attachment &attachment() const { return m_attachment; }
    const Attachment &oldAttachment() const { return m_oldAttachment; }

private:
    Attachment m_attachment;
    Attachment m_oldAttachment;
};

class AttachmentDeletedEngineEvent : public EngineEvent
{
public:
    // textMessageId: the message the attachment belonged to.
    AttachmentDeletedEngineEvent(qint64 attachmentId, qint64 textMessageId)
        : EngineEvent(EngineEventType::AttachmentDeleted)
        , m_attachmentId(attachmentId)
        , m_textMessageId(textMessageId)
    {
    }

    qint64 attachmentId() const { return m_attachmentId; }
    qint64 textMessageId() const { return m_textMessageId; }

private:
    qint64 m_attachmentId;
    qint64 m_textMessageId;
};

class AttachmentUploadTaskCreatedEngineEvent : public EngineEvent
{
public:
    AttachmentUploadTaskCreatedEngineEvent(const AttachmentUploadTask &attachmentUploadTask,
                                           const Attachment &attachment)
        : EngineEvent(EngineEventType::AttachmentUploadTaskCreated)
        , m_attachmentUploadTask(attachmentUploadTask)
        , m_attachment(attachment)
    {
    }

    const AttachmentUploadTask &attachmentUploadTask() const { return m_attachmentUploadTask; }
    const Attachment &attachment() const { return m_attachment; }

    QString toString() const override;

private:
    AttachmentUploadTask m_attachmentUploadTask;
    Attachment m_attachment;
};

class AttachmentUploadTaskUpdatedEngineEvent : public EngineEvent
{
public:
    AttachmentUploadTaskUpdatedEngineEvent(const AttachmentUploadTask &attachmentUploadTask,
                                           const AttachmentUploadTask &oldAttachmentUploadTask)
        : EngineEvent(EngineEventType::AttachmentUploadTaskUpdated)
        , m_attachmentUploadTask(attachmentUploadTask)
        , m_oldAttachmentUploadTask(oldAttachmentUploadTask)
    {
    }

    const AttachmentUploadTask &attachmentUploadTask() const { return m_attachmentUploadTask; }
    const AttachmentUploadTask &oldAttachmentUploadTask() const { return m_oldAttachmentUploadTask; }

    QString toString() const override;

private:
    AttachmentUploadTask m_attachmentUploadTask;
    AttachmentUploadTask m_oldAttachmentUploadTask;
};

class AttachmentUploadTaskDeletedEngineEvent : public EngineEvent
{
public:
    explicit AttachmentUploadTaskDeletedEngineEvent(const AttachmentUploadTask &deletedAttachmentUploadTask)
        : EngineEvent(EngineEventType::AttachmentUploadTaskDeleted)
        , m_deletedAttachmentUploadTask(deletedAttachmentUploadTask)
    {
    }

    const AttachmentUploadTask &deletedAttachmentUploadTask() const { return m_deletedAttachmentUploadTask; }

    QString toString() const override;

private:
    AttachmentUploadTask m_deletedAttachmentUploadTask;
};

class AttachmentDownloadTaskCreatedEngineEvent : public EngineEvent
{
public:
    AttachmentDownloadTaskCreatedEngineEvent(const AttachmentDownloadTask &attachmentDownloadTask,
                                             const Attachment &attachment)
        : EngineEvent(EngineEventType::AttachmentDownloadTaskCreated)
        , m_attachmentDownloadTask(attachmentDownloadTask)
        , m_attachment(attachment)
    {
    }

    const AttachmentDownloadTask &attachmentDownloadTask() const { return m_attachmentDownloadTask; }
    const Attachment &attachment() const { return m_attachment; }

    QString toString() const override;

private:
    AttachmentDownloadTask m_attachmentDownloadTask;
    Attachment m_attachment;
};

class AttachmentDownloadTaskUpdatedEngineEvent : public EngineEvent
{
public:
    AttachmentDownloadTaskUpdatedEngineEvent(const AttachmentDownloadTask &attachmentDownloadTask,
                                             const AttachmentDownloadTask &oldAttachmentDownloadTask)
        : EngineEvent(EngineEventType::AttachmentDownloadTaskUpdated)
        , m_attachmentDownloadTask(attachmentDownloadTask)
        , m_oldAttachmentDownloadTask(oldAttachmentDownloadTask)
    {
    }

    const AttachmentDownloadTask &attachmentDownloadTask() const { return m_attachmentDownloadTask; }
    const AttachmentDownloadTask &oldAttachmentDownloadTask() const { return m_oldAttachmentDownloadTask; }

    QString toString() const override;

private:
    AttachmentDownloadTask m_attachmentDownloadTask;
    AttachmentDownloadTask m_oldAttachmentDownloadTask;
};

class AttachmentDownloadTaskDeletedEngineEvent : public EngineEvent
{
public:
    explicit AttachmentDownloadTaskDeletedEngineEvent(const AttachmentDownloadTask &deletedAttachmentDownloadTask)
        : EngineEvent(EngineEventType::AttachmentDownloadTaskDeleted)
        , m_deletedAttachmentDownloadTask(deletedAttachmentDownloadTask)
    {
    }

    const AttachmentDownloadTask &deletedAttachmentDownloadTask() const { return m_deletedAttachmentDownloadTask; }

    QString toString() const override;

private:
    AttachmentDownloadTask m_deletedAttachmentDownloadTask;
};
