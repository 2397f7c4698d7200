#include "tasks/attachment_tasks.h"

#include "handlers/json_request_handler.h"

#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "commit_gate.h"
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
    const JsonResponse started = storeCurrentPart();
    if (!started.isOk())
        deleteLater();
    return started;
}

JsonResponse AddAttachmentsTask::storeCurrentPart()
{
    auto *task = new AddAttachmentTask(handler(), m_roomId, m_textMessageId, m_fileParts.at(m_index));
    connect(task, &AddAttachmentTask::attachmentCreated, this,
            [this](qint64 attachmentId) { m_attachmentIds.append(attachmentId); });
    connect(task, &JsonRequestHandlerTask::finished, this, &AddAttachmentsTask::onPartStored);
    return task->start();
}

void AddAttachmentsTask::onPartStored(const JsonResponse &result)
{
    JsonResponse next = result;
    if (next.isOk()) {
        ++m_index;
        if (m_index >= m_fileParts.size()) {
            verifyAll();
            return;
        }
        next = storeCurrentPart();
    }
    if (!next.isOk()) {
        settleStoredAttachments();
        finish(next);
    }
}

void AddAttachmentsTask::verifyAll()
{
    // Each verification goes on in the storage when its task goes with a browser that left.
    m_verified = QList<JsonResponse>(m_attachmentIds.size());
    m_unverified = int(m_attachmentIds.size());
    for (int index = 0; index < m_attachmentIds.size(); ++index) {
        auto *task = new CalculateAttachmentHashTask(handler(), m_attachmentIds.at(index), m_fileParts.at(index));
        connect(task, &JsonRequestHandlerTask::finished, this,
                [this, index](const JsonResponse &result) { onPartVerified(index, result); });
        task->start();
    }
}

void AddAttachmentsTask::onPartVerified(int index, const JsonResponse &result)
{
    m_verified[index] = result;
    if (--m_unverified > 0)
        return;
    for (const JsonResponse &verified : std::as_const(m_verified)) {
        if (!verified.isOk()) {
            finish(verified);
            return;
        }
    }
    finish(JsonResponse::ok());
}

void AddAttachmentsTask::settleStoredAttachments()
{
    AttachmentEngine *attachments = attachmentEngine();
    for (qint64 attachmentId : std::as_const(m_attachmentIds)) {
        const Attachment attachment = attachments->attachmentByAttachmentId(attachmentId);
        if (attachment.isNull())
            attachmentFileStorage()->removeAttachmentFile(attachmentId);
        else if (attachment.attachmentState() == AttachmentState::ChecksumVerificationOnServerSideInProgress)
            attachmentFileStorage()->verifyChecksum(attachmentId, nullptr, {});
    }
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
    emit attachmentCreated(attachment.attachmentId());
    AttachmentEngine *attachments = attachmentEngine();
    attachments->updateAttachment(
        withState(attachment, AttachmentState::UploadFromClientToServerInProgress, m_part.sha1));
    const AttachmentFileStorage::StoreOutcome stored =
        attachmentFileStorage()->copyAttachmentFile(attachment.attachmentId(), m_part.device.get());
    if (stored != AttachmentFileStorage::StoreOutcome::Stored) {
        // The message (or the attachments added to one) and this attachment were written in this turn, whose
        // writes are not yet committed and whose events are held: undone now, nobody hears of a message without
        // its file. The storage has logged a full disk; AddAttachmentsTask removes the files copied before.
        CommitGate::rollBack();
        // Where the turn had nothing left to undo, the attachment stays, as one whose upload failed.
        if (!attachments->attachmentByAttachmentId(attachment.attachmentId()).isNull())
            attachments->updateAttachmentState(attachment.attachmentId(),
                                               AttachmentState::UploadFromClientToServerFailed);
        finish(stored == AttachmentFileStorage::StoreOutcome::DiskFull
                   ? JsonResponse::diskFull()
                   : JsonResponse::internalError(QStringLiteral("Attachment data read error")));
        return;
    }
    attachments->updateAttachmentState(attachment.attachmentId(),
                                       AttachmentState::ChecksumVerificationOnServerSideInProgress);
    finish(JsonResponse::ok());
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
