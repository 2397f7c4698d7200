/*
 * Declares the events that carry attachments and their transfer tasks from the engine operation to
 * its listeners. Each class consists of a field list macro and one use of
 * TESMAR_ENGINE_EVENT_FIELDS, which expands that list into constructor, accessors, text, clone()
 * and members. The list has to be defined before that use and be named after the class, because
 * the macro pastes the name together from the kind. Events of creation and update hold whole
 * entities, so a listener can work from the event itself.
 */
#pragma once

// Events of attachments and of their upload and download tasks.

#include "attachment.h"
#include "attachment_transfer_task.h"
#include "engine_event.h"

#include <QList>
#include <QtGlobal>

class AttachmentCreatedEngineEvent : public EngineEvent
{
// The argument of TESMAR_ENGINE_EVENT_FIELDS is the kind without its suffix: AttachmentCreated
// yields both EngineEventType::AttachmentCreated and the class name AttachmentCreatedEngineEvent.
// A new event therefore needs a kind of that name first.
#define AttachmentCreatedEngineEvent_FIELDS(F) F(Attachment, attachment, {}, Hidden)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentCreated)
};

class AttachmentUpdatedEngineEvent : public EngineEvent
{
#define AttachmentUpdatedEngineEvent_FIELDS(F)                                                                         \
    /* As stored. */                                                                                                   \
    F(Attachment, attachment, {}, Hidden)                                                                              \
    /* As it was before. */                                                                                            \
    F(Attachment, oldAttachment, {}, Hidden)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUpdated)
};

class AttachmentDeletedEngineEvent : public EngineEvent
{
// Two ids stand in for the attachment itself. Both are qint64, so exchanging them where the event
// is built still compiles.
#define AttachmentDeletedEngineEvent_FIELDS(F)                                                                         \
    F(qint64, attachmentId, {}, Hidden)                                                                                \
    /* The message the attachment belonged to. */                                                                      \
    F(qint64, textMessageId, {}, Hidden)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDeleted)
};

class AttachmentUploadTaskCreatedEngineEvent : public EngineEvent
{
// The task travels together with its attachment, so a listener gets both from one event.
#define AttachmentUploadTaskCreatedEngineEvent_FIELDS(F)                                                               \
    F(AttachmentUploadTask, attachmentUploadTask, {}, Text)                                                            \
    F(Attachment, attachment, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUploadTaskCreated)
};

class AttachmentUploadTaskUpdatedEngineEvent : public EngineEvent
{
// Both fields have the same type, so the order new, then old, is what tells them apart when the
// event is constructed.
#define AttachmentUploadTaskUpdatedEngineEvent_FIELDS(F)                                                               \
    F(AttachmentUploadTask, attachmentUploadTask, {}, Text)                                                            \
    F(AttachmentUploadTask, oldAttachmentUploadTask, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUploadTaskUpdated)
};

class AttachmentUploadTaskDeletedEngineEvent : public EngineEvent
{
// Holds the whole deleted task, not just an id, so its last state can still be read from the
// event.
#define AttachmentUploadTaskDeletedEngineEvent_FIELDS(F) F(AttachmentUploadTask, deletedAttachmentUploadTask, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentUploadTaskDeleted)
};

class AttachmentDownloadTaskCreatedEngineEvent : public EngineEvent
{
#define AttachmentDownloadTaskCreatedEngineEvent_FIELDS(F)                                                             \
    F(AttachmentDownloadTask, attachmentDownloadTask, {}, Text)                                                        \
    F(Attachment, attachment, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDownloadTaskCreated)
};

class AttachmentDownloadTaskUpdatedEngineEvent : public EngineEvent
{
#define AttachmentDownloadTaskUpdatedEngineEvent_FIELDS(F)                                                             \
    F(AttachmentDownloadTask, attachmentDownloadTask, {}, Text)                                                        \
    F(AttachmentDownloadTask, oldAttachmentDownloadTask, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDownloadTaskUpdated)
};

class AttachmentDownloadTaskDeletedEngineEvent : public EngineEvent
{
// The macro ends in a private section: a member declared below its use would be private unless
// public is stated again.
#define AttachmentDownloadTaskDeletedEngineEvent_FIELDS(F)                                                             \
    F(AttachmentDownloadTask, deletedAttachmentDownloadTask, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(AttachmentDownloadTaskDeleted)
};
