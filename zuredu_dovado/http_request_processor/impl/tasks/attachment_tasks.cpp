#include "tasks/attachment_tasks.h"

#include "handlers/json_request_handler.h"

#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "http_multipart_part_device.h"

#include <QDateTime>
#include <QDebug>

#include <memory>

using client_server_protocol::CreateAttachmentRequest;
using client_server_protocol::CreateAttachmentResponse;
using client_server_protocol::CreateTextMessageRequest;
using client_server_protocol::CreateTextMessageResponse;
using client_server_protocol::Response;

namespace http_request_processor_impl {

namespace {

// A denial keeps its own answer; any other reason not to run the request is the task's own fault.
JsonResponse startFailure(const JsonResponse &error, const QString &text)
{
    return error.statusCode() == 403 || error.statusCode() == 404 ? error : JsonResponse::internalError(text);
}

Attachment withState(const Attachment &attachment, const AttachmentState &state, const QByteArray &checksum)
{
    return Attachment(attachment.attachmentId(), attachment.textMessageId(), attachment.roomId(), state,
                      attachment.fileName(), attachment.fileSize(), checksum, attachment.properties(),
                      attachment.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch());
}

} // namespace

CreateTextMessageTask::CreateTextMessageTask(JsonRequestHandler *handler, qint64 roomId, const QString &text,
                                             const QList<AttachmentPart> &fileParts)
    : JsonRequestHandlerTask(handler)
    , m_roomId(roomId)
    , m_text(text)
    , m_fileParts(fileParts)
{
}

JsonResponse CreateTextMessageTask::start()
{
    const CreateTextMessageRequest request(0, m_roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, m_text,
                                           QByteArray());
    JsonResponse error;
    if (!startRequestHandler(request, &error)) {
        deleteLater();
        return startFailure(error, QStringLiteral("Fail to start CreateTextMessageRequest processing"));
    }
    return JsonResponse::ok();
}

void CreateTextMessageTask::onResponseCreated(Response *response)
{
    const std::unique_ptr<Response> owned(response);
    const auto *created = dynamic_cast<const CreateTextMessageResponse *>(response);
    if (!created) {
        finish(JsonResponse::internalError(QStringLiteral("CreateTextMessageResponse is null")));
        return;
    }
    // A refused message has no id to hang files on: the chain stops with the refusal.
    if (created->error().errorCode() != 0 || created->createdTextMessageId() <= 0) {
        finish(JsonResponse::refusal(created->error(), QStringLiteral("Text message not created")));
        return;
    }
    if (m_fileParts.isEmpty()) {
        finish(JsonResponse::ok());
        return;
    }
    startSubTask(new AddAttachmentsTask(handler(), m_roomId, created->createdTextMessageId(), m_fileParts));
}

AddAttachmentsTask::AddAttachmentsTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                                       const QList<AttachmentPart> &fileParts)
    : JsonRequestHandlerTask(handler)
    , m_roomId(roomId)
    , m_textMessageId(textMessageId)
    , m_fileParts(fileParts)
{
}

JsonResponse AddAttachmentsTask::start()
{
    const JsonResponse started = startCurrentPart();
    if (!started.isOk())
        deleteLater();
    return started;
}

JsonResponse AddAttachmentsTask::startCurrentPart()
{
    auto *task = new AddAttachmentTask(handler(), m_roomId, m_textMessageId, m_fileParts.at(m_index));
    connect(task, &JsonRequestHandlerTask::finished, this, &AddAttachmentsTask::onPartFinished);
    return task->start();
}

void AddAttachmentsTask::onPartFinished(const JsonResponse &result)
{
    if (!result.isOk()) {
        finish(result);
        return;
    }
    ++m_index;
    if (m_index >= m_fileParts.size()) {
        finish(JsonResponse::ok());
        return;
    }
    const JsonResponse started = startCurrentPart();
    if (!started.isOk())
        finish(started);
}

AddAttachmentTask::AddAttachmentTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                                     const AttachmentPart &part)
    : JsonRequestHandlerTask(handler)
    , m_roomId(roomId)
    , m_textMessageId(textMessageId)
    , m_part(part)
{
}

JsonResponse AddAttachmentTask::start()
{
    const CreateAttachmentRequest request(0, m_roomId, m_textMessageId, m_part.fileName, m_part.device->size());
    JsonResponse error;
    if (!startRequestHandler(request, &error)) {
        deleteLater();
        return startFailure(error, QStringLiteral("Cannot start CreateAttachmentRequest processing"));
    }
    return JsonResponse::ok();
}

void AddAttachmentTask::onResponseCreated(Response *response)
{
    const std::unique_ptr<Response> owned(response);
    const auto *created = dynamic_cast<const CreateAttachmentResponse *>(response);
    if (!created) {
        finish(JsonResponse::internalError(QStringLiteral("CreateAttachmentResponse is null")));
        return;
    }
    // A refused attachment is the null record, whose id 0 names no file: nothing is stored for it.
    const Attachment &attachment = created->attachment();
    if (attachment.isNull()) {
        finish(JsonResponse::badRequest(QStringLiteral("Attachment not created: ") + m_part.fileName));
        return;
    }
    AttachmentEngine *attachments = attachmentEngine();
    attachments->updateAttachment(
        withState(attachment, AttachmentState::UploadFromClientToServerInProgress, m_part.sha1));
    const bool copied = attachmentFileStorage()->copyAttachmentFile(attachment.attachmentId(), m_part.device.get());
    attachments->updateAttachmentState(attachment.attachmentId(),
                                       copied ? AttachmentState::ChecksumVerificationOnServerSideInProgress
                                              : AttachmentState::UploadFromClientToServerFailed);
    if (!copied) {
        finish(JsonResponse::internalError(QStringLiteral("Attachment data read error")));
        return;
    }
    startSubTask(new CalculateAttachmentHashTask(handler(), attachment.attachmentId(), m_part));
}

CalculateAttachmentHashTask::CalculateAttachmentHashTask(JsonRequestHandler *handler, qint64 attachmentId,
                                                         const AttachmentPart &part)
    : JsonRequestHandlerTask(handler)
    , m_attachmentId(attachmentId)
    , m_part(part)
{
}

JsonResponse CalculateAttachmentHashTask::start()
{
    attachmentFileStorage()->verifyChecksum(m_attachmentId, this,
                                            [this](AttachmentFileStorage::VerificationOutcome outcome) {
                                                onVerified(outcome);
                                            });
    return JsonResponse::ok();
}

void CalculateAttachmentHashTask::onVerified(AttachmentFileStorage::VerificationOutcome outcome)
{
    switch (outcome) {
    case AttachmentFileStorage::VerificationOutcome::Ready:
        finish(JsonResponse::ok());
        return;
    case AttachmentFileStorage::VerificationOutcome::Mismatch:
        // A file that is not what the browser said it sent is not a success, even though its record stays.
        finish(JsonResponse::badRequest(QStringLiteral("Attachment checksum mismatch: ") + m_part.fileName));
        return;
    case AttachmentFileStorage::VerificationOutcome::HashFailed:
        finish(JsonResponse::internalError(QStringLiteral("Attachment hash calculation error")));
        return;
    case AttachmentFileStorage::VerificationOutcome::Abandoned:
        break;
    }
    finish(JsonResponse::internalError(attachmentEngine()->attachmentByAttachmentId(m_attachmentId).isNull()
                                           ? QStringLiteral("Attachment not found by attachment ID")
                                           : QStringLiteral("Attachment verification ended without a result")));
}

} // namespace http_request_processor_impl
