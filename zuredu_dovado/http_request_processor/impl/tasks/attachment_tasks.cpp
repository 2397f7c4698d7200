#include "tasks/attachment_tasks.h"

#include "handlers/json_request_handler.h"

#include "attachment_engine.h"
#include "attachment_file_name.h"
#include "attachment_file_storage.h"
#include "commit_gate.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "http_multipart_part_device.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>

#include <memory>
#include <utility>

using client_server_protocol::CreateAttachmentRequest;
using client_server_protocol::CreateAttachmentResponse;
using client_server_protocol::CreateTextMessageRequest;
using client_server_protocol::CreateTextMessageResponse;
using client_server_protocol::Response;

namespace http_request_processor_impl {

namespace {

// A refusal keeps its own answer (a caller who no longer stands, a denial); any other reason not to run the request
// is the task's own fault.
JsonResponse startFailure(const JsonResponse &error, const QString &text)
{
    const int status = error.statusCode();
    return status == 401 || status == 403 || status == 404 ? error : JsonResponse::internalError(text);
}

// The first part whose file name no attachment may have: 400 with its name, before anything is stored.
JsonResponse fileNameRefusal(const QList<AttachmentPart> &parts)
{
    for (const AttachmentPart &part : parts) {
        if (!AttachmentFileName::error(part.fileName).isEmpty())
            return JsonResponse::badRequest(QStringLiteral("Attachment not created: ") + part.fileName);
    }
    return JsonResponse::ok();
}

// Stages every part's file at once (AttachmentFileStorage::stageFile); done gets the staged paths in part order,
// or, when any could not be staged, the answer for that (507 for a full disk), the others' copies removed. A copy the
// stop refused is answered at once as a request the server could not store (503, to be sent again): the stop drops
// the copies not begun, whose results never come; a copy that still ends is removed.
void stageParts(AttachmentFileStorage *storage, QObject *context, const QList<AttachmentPart> &parts,
                std::function<void(const JsonResponse &result, const QStringList &stagedPaths)> done)
{
    struct Staging {
        QStringList paths;
        int waiting = 0;
        bool diskFull = false;
        bool failed = false;
        bool answered = false;
        std::function<void(const JsonResponse &, const QStringList &)> done;
    };
    auto staging = std::make_shared<Staging>();
    staging->paths = QStringList(parts.size());
    staging->waiting = int(parts.size());
    staging->done = std::move(done);
    for (int index = 0; index < parts.size(); ++index) {
        storage->stageFile(parts.at(index).device->fileName(), context,
                           [storage, staging, index](AttachmentFileStorage::StoreOutcome outcome, const QString &path) {
                               if (staging->answered) {
                                   if (!path.isEmpty())
                                       storage->discardStagedFile(path);
                                   return;
                               }
                               if (outcome == AttachmentFileStorage::StoreOutcome::Stopped) {
                                   staging->answered = true;
                                   for (const QString &staged : std::as_const(staging->paths)) {
                                       if (!staged.isEmpty())
                                           storage->discardStagedFile(staged);
                                   }
                                   staging->done(JsonResponse::refusal(
                                                     client_server_protocol::ResponseError::storageFailure()),
                                                 {});
                                   return;
                               }
                               staging->paths[index] = path;
                               staging->diskFull |= outcome == AttachmentFileStorage::StoreOutcome::DiskFull;
                               staging->failed |= outcome != AttachmentFileStorage::StoreOutcome::Stored;
                               if (--staging->waiting > 0)
                                   return;
                               if (!staging->failed) {
                                   staging->done(JsonResponse::ok(), staging->paths);
                                   return;
                               }
                               for (const QString &staged : std::as_const(staging->paths)) {
                                   if (!staged.isEmpty())
                                       storage->discardStagedFile(staged);
                               }
                               staging->done(staging->diskFull ? JsonResponse::diskFull()
                                                               : JsonResponse::internalError(
                                                                   QStringLiteral("Attachment data read error")),
                                             {});
                           });
    }
}

// A task's start with files: a file name no attachment may have, or a request whose rule refuses the user (the one
// that comes first after the copies: the message's, or the first file's), is refused at once (the task let go, the
// refusal returned), before any file is copied; otherwise the parts are staged, and staged gets their paths or
// failed the reason they could not be. The rule, and whether the caller still stands, are asked again when its
// request runs (JsonRequestHandler::startRequest): the copies take a while.
JsonResponse checkAndStageParts(AttachmentFileStorage *storage, JsonRequestHandler *handler,
                                JsonRequestHandlerTask *task, const client_server_protocol::Request &firstRequest,
                                const QList<AttachmentPart> &parts,
                                std::function<void(const JsonResponse &failure)> failed,
                                std::function<void(const QStringList &stagedPaths)> staged)
{
    JsonResponse refused = fileNameRefusal(parts);
    if (refused.isOk())
        refused = handler->ruleRefusal(firstRequest);
    if (!refused.isOk()) {
        task->deleteLater();
        return refused;
    }
    stageParts(storage, task, parts,
               [failed = std::move(failed), staged = std::move(staged)](const JsonResponse &result,
                                                                        const QStringList &stagedPaths) {
                   if (result.isOk())
                       staged(stagedPaths);
                   else
                       failed(result);
               });
    return JsonResponse::ok();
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
    , m_storage(attachmentFileStorage())
{
}

JsonResponse CreateTextMessageTask::start()
{
    if (m_fileParts.isEmpty())
        return startMessage(true);
    // The files are copied first, off the main thread: the turn that creates the message finds them complete.
    return checkAndStageParts(
        attachmentFileStorage(), handler(), this, messageRequest(), m_fileParts,
        [this](const JsonResponse &failure) { finish(failure); },
        [this](const QStringList &stagedPaths) {
            m_stagedPaths = stagedPaths;
            startMessage(false);
        });
}

CreateTextMessageRequest CreateTextMessageTask::messageRequest() const
{
    return CreateTextMessageRequest(0, m_roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, m_text,
                                    QByteArray());
}

JsonResponse CreateTextMessageTask::startMessage(bool isStarting)
{
    JsonResponse error;
    if (startRequestHandler(messageRequest(), &error))
        return JsonResponse::ok();
    error = startFailure(error, QStringLiteral("Fail to start CreateTextMessageRequest processing"));
    if (isStarting) {
        deleteLater();
        return error;
    }
    discardStaged();
    finish(error);
    return error;
}

CreateTextMessageTask::~CreateTextMessageTask()
{
    discardStaged();
}

void CreateTextMessageTask::discardStaged()
{
    for (const QString &staged : std::exchange(m_stagedPaths, {})) {
        if (m_storage)
            m_storage->discardStagedFile(staged);
    }
}

void CreateTextMessageTask::onResponseCreated(Response *response)
{
    const std::unique_ptr<Response> owned(response);
    const auto *created = dynamic_cast<const CreateTextMessageResponse *>(response);
    if (!created) {
        discardStaged();
        finish(JsonResponse::internalError(QStringLiteral("CreateTextMessageResponse is null")));
        return;
    }
    // A refused message has no id to hang files on: the chain stops with the refusal.
    if (created->error().errorCode() != 0 || created->createdTextMessageId() <= 0) {
        discardStaged();
        finish(JsonResponse::refusal(created->error(), QStringLiteral("Text message not created")));
        return;
    }
    if (m_fileParts.isEmpty()) {
        // The message is stored once its turn commits, not before: a room served after it starts on a turn of its
        // own, whose failure cannot roll this one back.
        const QPointer<CreateTextMessageTask> self(this);
        CommitGate::afterCommit(
            [self] {
                if (self)
                    self->finish(JsonResponse::ok());
            },
            [self] {
                if (self)
                    self->finish(JsonResponse::refusal(client_server_protocol::ResponseError::storageFailure()));
            });
        return;
    }
    startSubTask(new AddAttachmentsTask(handler(), m_roomId, created->createdTextMessageId(), m_fileParts,
                                        std::exchange(m_stagedPaths, {})));
}

AddAttachmentsTask::AddAttachmentsTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                                       const QList<AttachmentPart> &fileParts, const QStringList &stagedPaths)
    : JsonRequestHandlerTask(handler)
    , m_roomId(roomId)
    , m_textMessageId(textMessageId)
    , m_fileParts(fileParts)
    , m_stagedPaths(stagedPaths)
    , m_storage(attachmentFileStorage())
{
}

AddAttachmentsTask::~AddAttachmentsTask()
{
    discardUnclaimed();
}

JsonResponse AddAttachmentsTask::start()
{
    if (m_stagedPaths.size() == m_fileParts.size()) {
        createAll();
        return JsonResponse::ok();
    }
    return checkAndStageParts(
        attachmentFileStorage(), handler(), this,
        CreateAttachmentRequest(0, m_roomId, m_textMessageId, m_fileParts.first().fileName,
                                m_fileParts.first().device->size()),
        m_fileParts, [this](const JsonResponse &failure) { finish(failure); },
        [this](const QStringList &stagedPaths) {
            m_stagedPaths = stagedPaths;
            createAll();
        });
}

void AddAttachmentsTask::createAll()
{
    const JsonResponse started = storeCurrentPart();
    if (!started.isOk())
        onAllCreated(started);
}

JsonResponse AddAttachmentsTask::storeCurrentPart()
{
    auto *task = new AddAttachmentTask(handler(), m_roomId, m_textMessageId, m_fileParts.at(m_index),
                                       std::exchange(m_stagedPaths[m_index], QString()));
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
            onAllCreated(next);
            return;
        }
        next = storeCurrentPart();
    }
    if (!next.isOk())
        onAllCreated(next);
}

void AddAttachmentsTask::onAllCreated(const JsonResponse &result)
{
    discardUnclaimed();
    // The files are put in place when the turn commits, ahead of this step; then they are verified. A turn rolled
    // back takes the message, the attachments and their files with it, and the request is answered as a storage
    // failure.
    const QPointer<AddAttachmentsTask> self(this);
    const QPointer<AttachmentFileStorage> storage(attachmentFileStorage());
    const QList<qint64> ids = m_attachmentIds;
    if (!result.isOk()) {
        // The attachments created before the failure stay, verified without a waiter.
        CommitGate::afterCommit([storage, ids] {
            for (qint64 attachmentId : ids) {
                if (storage)
                    storage->verifyChecksum(attachmentId, nullptr, {});
            }
        });
        finish(result);
        return;
    }
    CommitGate::afterCommit(
        [self, storage, ids] {
            if (self) {
                self->verifyAll();
                return;
            }
            // The browser went away: the verifications run all the same.
            for (qint64 attachmentId : ids) {
                if (storage)
                    storage->verifyChecksum(attachmentId, nullptr, {});
            }
        },
        [self] {
            if (self)
                self->finish(JsonResponse::refusal(client_server_protocol::ResponseError::storageFailure()));
        });
}

void AddAttachmentsTask::discardUnclaimed()
{
    for (QString &staged : m_stagedPaths) {
        if (!staged.isEmpty() && m_storage)
            m_storage->discardStagedFile(staged);
        staged.clear();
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
    // The message and the files are committed by now. The turn that settles a file's verification may hold another
    // client's write as well and still roll back: the file is then stored but not ready. Either way the answer
    // waits for that turn, so that it is judged by it and not failed with it.
    const QPointer<AddAttachmentsTask> self(this);
    const QString fileName = m_fileParts.at(index).fileName;
    CommitGate::afterCommit(
        [self, index, result] {
            if (self)
                self->onPartSettled(index, result);
        },
        [self, index, fileName] {
            if (self)
                self->onPartSettled(index, JsonResponse::storedNotReady({fileName}));
        });
}

void AddAttachmentsTask::onPartSettled(int index, const JsonResponse &result)
{
    m_verified[index] = result;
    if (--m_unverified > 0)
        return;
    // The first failure in part order; else the files not ready, if any.
    QStringList notReady;
    for (const JsonResponse &verified : std::as_const(m_verified)) {
        const QStringList names = verified.notReadyFileNames();
        if (!names.isEmpty()) {
            notReady += names;
        } else if (!verified.isOk()) {
            finish(verified);
            return;
        }
    }
    finish(notReady.isEmpty() ? JsonResponse::ok() : JsonResponse::storedNotReady(notReady));
}

AddAttachmentTask::AddAttachmentTask(JsonRequestHandler *handler, qint64 roomId, qint64 textMessageId,
                                     const AttachmentPart &part, const QString &stagedPath)
    : JsonRequestHandlerTask(handler)
    , m_roomId(roomId)
    , m_textMessageId(textMessageId)
    , m_part(part)
    , m_stagedPath(stagedPath)
    , m_storage(attachmentFileStorage())
{
}

AddAttachmentTask::~AddAttachmentTask()
{
    if (!m_stagedPath.isEmpty() && m_storage)
        m_storage->discardStagedFile(m_stagedPath);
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
    // Nothing was stored: the failure is answered as such, not as a refusal of the file.
    if (created->error().isStorageFailure()) {
        finish(JsonResponse::refusal(created->error()));
        return;
    }
    // A refused attachment is the null record, whose id 0 names no file: nothing is stored for it.
    const Attachment &attachment = created->attachment();
    if (attachment.isNull()) {
        // The answer carries no reason; a message that holds all the attachments it takes is one the caller can
        // tell apart.
        constexpr int limit = CreateAttachmentRequest::MaxAttachmentsPerTextMessage;
        const bool isFull =
            attachmentEngine()->attachmentsByTextMessageId(m_textMessageId).attachments().size() >= limit;
        finish(JsonResponse::badRequest(isFull
                                            ? QStringLiteral("A text message takes at most %1 attachments").arg(limit)
                                            : QStringLiteral("Attachment not created: ") + m_part.fileName));
        return;
    }
    emit attachmentCreated(attachment.attachmentId());
    // The file is complete already: the attachment goes straight to verification, and its file comes into place
    // with the commit of this turn.
    attachmentEngine()->updateAttachment(
        withState(attachment, AttachmentState::ChecksumVerificationOnServerSideInProgress, m_part.sha1));
    if (!attachmentFileStorage()->claimStagedFile(std::exchange(m_stagedPath, QString()), attachment.attachmentId())) {
        attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                  AttachmentState::UploadFromClientToServerFailed);
        finish(JsonResponse::internalError(QStringLiteral("Attachment data read error")));
        return;
    }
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
    case AttachmentFileStorage::VerificationOutcome::DiskFailed:
        finish(JsonResponse::storedNotReady({m_part.fileName}));
        return;
    case AttachmentFileStorage::VerificationOutcome::Abandoned:
        break;
    }
    // Ended without a verdict while the attachment is still there: its file is stored, in staging when it could not
    // be put in place yet, and the storage verifies it once it is.
    if (attachmentEngine()->attachmentByAttachmentId(m_attachmentId).isNull())
        finish(JsonResponse::internalError(QStringLiteral("Attachment not found by attachment ID")));
    else
        finish(JsonResponse::storedNotReady({m_part.fileName}));
}

void CalculateAttachmentHashTask::answerStorageFailure(const DataLayerException &)
{
    // The verdict could not be written: the turn is rolled back, and the file, committed with its attachment before
    // the verification began, stays stored in verification. The storage has logged the failure.
    finish(JsonResponse::storedNotReady({m_part.fileName}));
}

} // namespace http_request_processor_impl
