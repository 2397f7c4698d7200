#pragma once

#include "tasks/attachment_part.h"
#include "tasks/json_request_handler_task.h"

#include "attachment_file_storage.h"
#include "create_text_message_request.h"
#include "failure_answerer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace http_request_processor_impl {

// Creates a plain-text message in the room and then, when files came with it, adds them (AddAttachmentsTask).
// With files, every file name is checked first (400 for the first refused, nothing stored), then the message's rule
// (its refusal, nothing copied), and the files are
// staged on the thread pool (507 when the disk has no room, nothing stored); only then does a turn create the
// message and its attachments, for a caller who still stands then (else 401 as a request arriving then, and the
// copies removed). A refused message ends the chain with the refusal's text. Without files the task
// ends once the message's turn has committed (a storage failure when it is rolled back).
class CreateTextMessageTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    CreateTextMessageTask(JsonRequestHandler *handler, qint64 roomId, const QString &text,
                          const QList<AttachmentPart> &fileParts);
    ~CreateTextMessageTask() override;

    JsonResponse start() override;

protected:
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    client_server_protocol::CreateTextMessageRequest messageRequest() const;
    // Starts the message's request; a failure is start's answer (isStarting) or the task's end.
    JsonResponse startMessage(bool isStarting);
    void discardStaged();

    qint64 m_roomId;
    QString m_text;
    QList<AttachmentPart> m_fileParts;
    // The staged files in part order, until AddAttachmentsTask takes them.
    QStringList m_stagedPaths;
    QPointer<AttachmentFileStorage> m_storage;
};

// Adds the files to the message. Unless they come staged (CreateTextMessageTask), every file name and the first
// file's rule are checked and the files are staged on the thread pool first, as there. Then each file's attachment is created, straight into
// verification, and its staged file claimed, one after the other, in one turn; the files are put in place when
// that turn commits, and then all verified at once: the task ends with the first failure in part order, else with
// the files that are stored but not ready (JsonResponse::storedNotReady: their verification's turn rolled back,
// its verdict could not be written, or the file is not in place yet), or
// ok; it answers once each verification's turn has settled. A turn rolled back before that takes the attachments and
// their files with it and is answered as a storage failure. Any other
// failure while creating ends the task with its answer, and the attachments created by then are verified all the
// same, without a waiter, as are all of them when the browser goes away. Never given an empty list.
class AddAttachmentsTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    AddAttachmentsTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                       const QList<AttachmentPart> &fileParts, const QStringList &stagedPaths = {});
    ~AddAttachmentsTask() override;

    JsonResponse start() override;

private:
    void createAll();
    JsonResponse storeCurrentPart();
    void onPartStored(const JsonResponse &result);
    void onAllCreated(const JsonResponse &result);
    void discardUnclaimed();
    void verifyAll();
    void onPartVerified(int index, const JsonResponse &result);
    void onPartSettled(int index, const JsonResponse &result);

    qint64 m_roomId;
    qint64 m_textMessageId;
    QList<AttachmentPart> m_fileParts;
    // The staged files in part order; each is emptied when its attachment's task takes it.
    QStringList m_stagedPaths;
    QPointer<AttachmentFileStorage> m_storage;
    // The attachments created so far, in part order.
    QList<qint64> m_attachmentIds;
    int m_index = 0;
    // The verifications' answers in part order, and how many are still to come.
    QList<JsonResponse> m_verified;
    int m_unverified = 0;
};

// One file: creates its attachment record, in verification with the checksum the browser declared, and claims the
// staged file for it (AttachmentFileStorage::claimStagedFile). A refused attachment ends the chain and its staged
// file is removed; a file that cannot be claimed leaves the attachment failed and answers 500.
class AddAttachmentTask : public JsonRequestHandlerTask
{
    Q_OBJECT

public:
    AddAttachmentTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId, const AttachmentPart &part,
                      const QString &stagedPath);
    ~AddAttachmentTask() override;

    JsonResponse start() override;

signals:
    // The attachment's record exists.
    void attachmentCreated(qint64 attachmentId);

protected:
    void onResponseCreated(client_server_protocol::Response *response) override;

private:
    qint64 m_roomId;
    qint64 m_textMessageId;
    AttachmentPart m_part;
    // Until claimed.
    QString m_stagedPath;
    QPointer<AttachmentFileStorage> m_storage;
};

// Has the attachment file storage verify the stored file and turns the outcome into the chain's answer: ready when
// the digest matches the declared checksum or none was declared (the digest becomes the checksum), a refusal on a
// mismatch. The verification is the storage's, as for an upload in chunks: the room's members see its progress,
// and a browser that goes away meanwhile leaves no attachment waiting in verification. A verification that ends
// without a verdict on a file that is stored (its verdict not written, or its file not in place yet) answers it
// stored but not ready: the request's message and files are committed by then.
class CalculateAttachmentHashTask : public JsonRequestHandlerTask, public FailureAnswerer
{
    Q_OBJECT

public:
    CalculateAttachmentHashTask(JsonRequestHandler *handler, qint64 attachmentId, const AttachmentPart &part);

    JsonResponse start() override;
    void answerStorageFailure(const DataLayerException &exception) override;

private:
    void onVerified(AttachmentFileStorage::VerificationOutcome outcome);

    qint64 m_attachmentId;
    AttachmentPart m_part;
};

} // namespace http_request_processor_impl
