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

// Adds the files to the message: first every file's attachment is created and its file stored, one after the
// other, in the turn that created the message; then the stored files are verified, all at once, and the task ends
// with the first failure in part order, or ok. A file that cannot be stored undoes that turn's writes (the message
// and the attachments made for it, or the attachments added to an existing message) before any member hears of
// them, and the files already copied for them go too: the request is answered with the failure and leaves nothing
// behind. Any other failure while storing ends the task with its answer, and the files stored by then are verified
// all the same, without a waiter, as are all of them when the browser goes away. Never given an empty list.
class AddAttachmentsTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    AddAttachmentsTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                       const QList<AttachmentPart> &fileParts);

    JsonResponse start() override;

private:
    JsonResponse storeCurrentPart();
    void onPartStored(const JsonResponse &result);
    void verifyAll();
    void onPartVerified(int index, const JsonResponse &result);
    // After a failure while storing: the files of the attachments made here whose records a rollback took away
    // are removed, and those left in verification are verified without a waiter.
    void settleStoredAttachments();

    qint64 m_roomId;
    qint64 m_textMessageId;
    QList<AttachmentPart> m_fileParts;
    // The attachments created so far, in part order.
    QList<qint64> m_attachmentIds;
    int m_index = 0;
    // The verifications' answers in part order, and how many are still to come.
    QList<JsonResponse> m_verified;
    int m_unverified = 0;
};

// One file: creates its attachment record and copies the uploaded file into the attachment file storage, which
// leaves the attachment in verification. A refused attachment ends the chain before any file is written; a file
// that cannot be stored rolls the turn's writes back and answers 507 when the disk is full, 500 otherwise.
class AddAttachmentTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    AddAttachmentTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId, const AttachmentPart &part);

    JsonResponse start() override;

signals:
    // The attachment's record exists (before its file is stored).
    void attachmentCreated(qint64 attachmentId);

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
