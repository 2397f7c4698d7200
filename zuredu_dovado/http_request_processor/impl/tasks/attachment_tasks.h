#pragma once

#include "tasks/attachment_part.h"
#include "tasks/json_request_handler_task.h"

#include "attachment_file_storage.h"

#include <QList>
#include <QString>

namespace http_request_processor_impl {

// Creates a plain-text message in the room and then, when files came with it, adds them (AddAttachmentsTask).
// A refused message ends the chain with the refusal's text.
class CreateTextMessageTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    CreateTextMessageTask(JsonRequestHandler *handler, qint64 roomId, const QString &text,
                          const QList<AttachmentPart> &fileParts);

    JsonResponse start() override;

protected:
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    qint64 m_roomId;
    QString m_text;
    QList<AttachmentPart> m_fileParts;
};

// Adds the files to the message one after the other: the next file's attachment is created only once the previous
// one is stored and hashed. The first failure ends the task and leaves the remaining files out. Never given an
// empty list.
class AddAttachmentsTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    AddAttachmentsTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                       const QList<AttachmentPart> &fileParts);

    JsonResponse start() override;

private:
    JsonResponse startCurrentPart();
    void onPartFinished(const JsonResponse &result);

    qint64 m_roomId;
    qint64 m_textMessageId;
    QList<AttachmentPart> m_fileParts;
    int m_index = 0;
};

// One file: creates its attachment record, copies the uploaded file into the attachment file storage and hashes
// the stored copy (CalculateAttachmentHashTask). A refused attachment ends the chain before any file is written.
class AddAttachmentTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    AddAttachmentTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId, const AttachmentPart &part);

    JsonResponse start() override;

protected:
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    qint64 m_roomId;
    qint64 m_textMessageId;
    AttachmentPart m_part;
};

// Has the attachment file storage verify the stored file and turns the outcome into the chain's answer: ready when
// the digest matches the declared checksum or none was declared (the digest becomes the checksum), a refusal on a
// mismatch. The verification is the storage's, as for an upload in chunks: the room's members see its progress,
// and a browser that goes away meanwhile leaves no attachment waiting in verification.
class CalculateAttachmentHashTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    CalculateAttachmentHashTask(JsonRequestHandler *handler, qint64 attachmentId, const AttachmentPart &part);

    JsonResponse start() override;

private:
    void onVerified(AttachmentFileStorage::VerificationOutcome outcome);

    qint64 m_attachmentId;
    AttachmentPart m_part;
};

} // namespace http_request_processor_impl
