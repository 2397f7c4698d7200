#pragma once

// Events of attachments and of their upload and download tasks.

#include "attachment.h"
#include "attachment_transfer_task.h"
#include "engine_event.h"

#include <QList>
#include <QtGlobal>

class AttachmentCreatedEngineEvent : public EngineEvent
{
#define AttachmentCreatedEngineEvent_FIELDS(F) F(Attachment, attachment, {}, "")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentCreated)
};

class AttachmentUpdatedEngineEvent : public EngineEvent
{
#define AttachmentUpdatedEngineEvent_FIELDS(F)                                                                         \
    /* As stored. */                                                                                                   \
    F(Attachment, attachment, {}, "")                                                                                  \
    /* As it was before. */                                                                                            \
    F(Attachment, oldAttachment, {}, "")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUpdated)
};

class AttachmentDeletedEngineEvent : public EngineEvent
{
#define AttachmentDeletedEngineEvent_FIELDS(F)                                                                         \
    F(qint64, attachmentId, {}, "")                                                                                    \
    /* The message the attachment belonged to. */                                                                      \
    F(qint64, textMessageId, {}, "")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDeleted)
};

class AttachmentUploadTaskCreatedEngineEvent : public EngineEvent
{
#define AttachmentUploadTaskCreatedEngineEvent_FIELDS(F)                                                               \
    F(AttachmentUploadTask, attachmentUploadTask, {}, "m_attachmentUploadTask.toString()")                             \
    F(Attachment, attachment, {}, "m_attachment.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUploadTaskCreated)
};

class AttachmentUploadTaskUpdatedEngineEvent : public EngineEvent
{
#define AttachmentUploadTaskUpdatedEngineEvent_FIELDS(F)                                                               \
    F(AttachmentUploadTask, attachmentUploadTask, {}, "m_attachmentUploadTask.toString()")                             \
    F(AttachmentUploadTask, oldAttachmentUploadTask, {}, "m_oldAttachmentUploadTask.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUploadTaskUpdated)
};

class AttachmentUploadTaskDeletedEngineEvent : public EngineEvent
{
#define AttachmentUploadTaskDeletedEngineEvent_FIELDS(F)                                                               \
    F(AttachmentUploadTask, deletedAttachmentUploadTask, {}, "m_deletedAttachmentUploadTask.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUploadTaskDeleted)
};

class AttachmentDownloadTaskCreatedEngineEvent : public EngineEvent
{
#define AttachmentDownloadTaskCreatedEngineEvent_FIELDS(F)                                                             \
    F(AttachmentDownloadTask, attachmentDownloadTask, {}, "m_attachmentDownloadTask.toString()")                       \
    F(Attachment, attachment, {}, "m_attachment.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDownloadTaskCreated)
};

class AttachmentDownloadTaskUpdatedEngineEvent : public EngineEvent
{
#define AttachmentDownloadTaskUpdatedEngineEvent_FIELDS(F)                                                             \
    F(AttachmentDownloadTask, attachmentDownloadTask, {}, "m_attachmentDownloadTask.toString()")                       \
    F(AttachmentDownloadTask, oldAttachmentDownloadTask, {}, "m_oldAttachmentDownloadTask.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDownloadTaskUpdated)
};

class AttachmentDownloadTaskDeletedEngineEvent : public EngineEvent
{
#define AttachmentDownloadTaskDeletedEngineEvent_FIELDS(F)                                                             \
    F(AttachmentDownloadTask, deletedAttachmentDownloadTask, {}, "m_deletedAttachmentDownloadTask.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDownloadTaskDeleted)
};
