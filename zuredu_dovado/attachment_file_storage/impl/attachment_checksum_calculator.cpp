#include "attachment_checksum_calculator.h"

#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "attachment_file_layout.h"
#include "attachment_file_storage_impl.h"
#include "attachment_file_work_pool.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "engine.h"
#include "engine_text.h"
#include "failure_answerer.h"
#include "file_hash_calculator.h"
#include "file_sync.h"
#include "full_disk_log.h"
#include "pool_call.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>

#include <optional>

namespace attachment_file_storage_impl {

namespace {

struct SyncFailure {
    // Empty when everything was synced.
    QString path;
    QString error;
    bool diskFull = false;
};

// Pool work: the file, its folder and the two above it (the layout's levels, which its first file may have made)
// synced; what failed, if anything.
SyncFailure syncWithFolders(const QString &filePath)
{
    SyncFailure failure;
    if (!FileSync::syncFile(filePath, &failure.error, &failure.diskFull)) {
        failure.path = filePath;
        return failure;
    }
    QString folder = filePath;
    for (int level = 0; level < 3; ++level) {
        folder = AttachmentFileLayout::directoryOf(folder);
        if (!FileSync::syncDirectory(folder, &failure.error, &failure.diskFull)) {
            failure.path = folder;
            return failure;
        }
    }
    return SyncFailure();
}

} // namespace

using Outcome = AttachmentFileStorage::VerificationOutcome;

AttachmentChecksumCalculator::AttachmentChecksumCalculator(qint64 attachmentId, AttachmentFileStorageImpl *storage)
    : QObject(storage)
    , m_attachmentId(attachmentId)
    , m_storage(storage)
{
    // A deletion ends the verification once it is committed: one rolled back leaves the attachment waiting for it.
    connect(storage->engine(), &Engine::committedEngineEvent, this, &AttachmentChecksumCalculator::onEngineEvent);
}

void AttachmentChecksumCalculator::start()
{
    m_isFileChanged = false;
    m_isSynced = false;
    m_hashCalculator =
        new FileHashCalculator(m_storage->attachmentFilePath(m_attachmentId), this, AttachmentFileWorkPool::instance());
    connect(m_hashCalculator, &FileHashCalculator::progress, this,
            &AttachmentChecksumCalculator::onFileHashCalculatorProgress);
    connect(m_hashCalculator, &FileHashCalculator::finished, this,
            &AttachmentChecksumCalculator::onFileHashCalculatorFinished);
    m_hashCalculator->startAndDeleteWhenFinished();
}

void AttachmentChecksumCalculator::addWaiter(QObject *context, AttachmentFileStorage::VerificationDone done)
{
    if (done)
        m_waiters.append({context, context != nullptr, std::move(done)});
}

void AttachmentChecksumCalculator::onFileHashCalculatorProgress(qint64 bytesProcessed, qint64 bytesTotal)
{
    if (m_isFinished)
        return;
    // The attachment is read as committed: a turn under way may have deleted or changed it and still be rolled back.
    if (CommitGate::isHolding()) {
        const QPointer<AttachmentChecksumCalculator> calculator(this);
        CommitGate::afterSettled([calculator, bytesProcessed, bytesTotal] {
            if (calculator)
                calculator->onFileHashCalculatorProgress(bytesProcessed, bytesTotal);
        });
        return;
    }
    const Attachment attachment = m_storage->engine()->attachmentEngine()->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(m_attachmentId);
        finish(Outcome::Abandoned);
        return;
    }
    emit m_storage->uploadProgressForRoomMembers(
        attachment.roomId(), client_server_protocol::AttachmentUploadProgressEvent(m_attachmentId, bytesProcessed));
}

void AttachmentChecksumCalculator::onFileHashCalculatorFinished(const QByteArray &result, const QString &errorString)
{
    if (m_isFinished)
        return;
    try {
        settle(result, errorString);
    } catch (const DataLayerException &exception) {
        finishOnStorageFailure(exception);
    }
}

void AttachmentChecksumCalculator::settle(const QByteArray &result, const QString &errorString)
{
    // Settled on the committed attachment, as above; but at the stop, whose turns are all committed, in the turn
    // that is open: each settlement writes, and waiting for the turn to settle would give every verification a turn
    // of its own, more than the stop takes. (A turn rolled back by a failure then leaves the attachment in
    // verification, for the next start.)
    if (CommitGate::isHolding() && !CommitGate::isCommittingNow()) {
        CommitGate::afterSettled([calculator = QPointer<AttachmentChecksumCalculator>(this), result, errorString] {
            if (calculator)
                calculator->onFileHashCalculatorFinished(result, errorString);
        });
        return;
    }
    AttachmentEngine *attachments = m_storage->engine()->attachmentEngine();
    const Attachment attachment = attachments->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(m_attachmentId);
        finish(Outcome::Abandoned);
        return;
    }
    // The client took the upload back, or its verification ended otherwise: the digest is of no use now.
    if (attachment.attachmentState() != AttachmentState::ChecksumVerificationOnServerSideInProgress) {
        qDebug() << "The checksum verification ends without a result: the attachment is no longer verified,"
                 << attachment.attachmentState().name() << "attachmentId:" << m_attachmentId;
        finish(Outcome::Abandoned);
        return;
    }
    if (m_isFileChanged) {
        qDebug() << "The file changed while it was hashed; hashing it again, attachmentId:" << m_attachmentId;
        start();
        return;
    }
    const QString filePath = m_storage->attachmentFilePath(m_attachmentId);
    // The commit that names the file ready comes after the file, and its name in its folders, are on the disk: a
    // power cut must not leave a ready attachment with a short or empty file.
    if (!result.isEmpty() && !m_isSynced) {
        PoolCall::run<SyncFailure>(
            AttachmentFileWorkPool::instance(), this, [filePath] { return syncWithFolders(filePath); },
            [this, result](const SyncFailure &failure) {
                m_isSynced = true;
                if (failure.path.isEmpty()) {
                    onFileHashCalculatorFinished(result, QString());
                    return;
                }
                // The disk did not keep the file: that says nothing of the bytes the client sent, which are no
                // mismatch. The attachment stays in verification, verified again at the next start.
                if (failure.diskFull)
                    warnFullDisk(m_storage->attachmentsDir(), QStringLiteral("an uploaded file"), failure.path,
                                 failure.error);
                else
                    qCritical().noquote() << "Cannot sync the uploaded file of attachment" << m_attachmentId << "at"
                                          << failure.path + QStringLiteral(":") << failure.error;
                finish(Outcome::DiskFailed);
            },
            [this, filePath] {
                // The sync itself threw: as a disk that did not keep the file, never a mismatch.
                m_isSynced = true;
                qCritical().noquote() << "Cannot sync the uploaded file of attachment" << m_attachmentId << "at"
                                      << filePath;
                finish(Outcome::DiskFailed);
            });
        return;
    }
    if (result.isEmpty())
        qCritical() << errorString;
    // No checksum declared (a web upload without one): the server's own digest becomes the checksum, unless the
    // file is not the size the client announced, which no digest can make right.
    const bool adoptsDigest = !result.isEmpty() && attachment.fileChecksum().isEmpty()
                              && QFileInfo(filePath).size() == attachment.fileSize();
    // A file that cannot be hashed cannot be served either: the upload ends in a state the client can act on.
    const bool isReady = adoptsDigest || (!result.isEmpty() && result == attachment.fileChecksum());
    if (adoptsDigest) {
        attachments->updateAttachment(Attachment(
            attachment.attachmentId(), attachment.textMessageId(), attachment.roomId(),
            AttachmentState::ReadyForDownloadFromServerToClient, attachment.fileName(), attachment.fileSize(), result,
            attachment.properties(), attachment.createdUtcMillis(), QDateTime::currentMSecsSinceEpoch()));
    } else {
        const AttachmentState state = isReady ? AttachmentState::ReadyForDownloadFromServerToClient
                                              : AttachmentState::ChecksumVerificationOnServerSideMismatch;
        attachments->updateAttachmentState(m_attachmentId, state);
        if (!isReady) {
            qCritical().noquote() << state.name() + QLatin1Char(':') + attachment.fileName() + QLatin1Char(':')
                    + filePath;
        }
    }
    // At the stop the result is written in the turn that is open: a failed commit takes it back with the turn.
    if (CommitGate::isCommittingNow()) {
        CommitGate::afterCommit([] {}, [storage = QPointer<AttachmentFileStorageImpl>(m_storage), id = m_attachmentId] {
            if (storage)
                storage->onVerificationRolledBack(id);
        });
    }
    finish(isReady ? Outcome::Ready : result.isEmpty() ? Outcome::HashFailed : Outcome::Mismatch);
}

void AttachmentChecksumCalculator::finishOnStorageFailure(const DataLayerException &exception)
{
    CommitGate::rollBack();
    qCritical().noquote() << "The verification of attachment" << m_attachmentId
                          << "could not be settled; it stays in verification:" << exception.toString();
    finish(Outcome::HashFailed, &exception);
}

void AttachmentChecksumCalculator::onEngineEvent(const EngineEvent &event)
{
    if (!m_isFinished && event.type().value() == EngineEventType::AttachmentDeleted
        && static_cast<const AttachmentDeletedEngineEvent &>(event).attachmentId() == m_attachmentId)
        finish(Outcome::Abandoned);
}

void AttachmentChecksumCalculator::finish(AttachmentFileStorage::VerificationOutcome outcome,
                                          const DataLayerException *failure)
{
    m_isFinished = true;
    // The storage starts a new calculator for a later verification of the same attachment.
    m_storage->onVerificationFinished(this);
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    std::optional<DataLayerException> thrown;
    for (const Waiter &waiter : waiters) {
        if (waiter.hasContext && !waiter.context)
            continue;
        // A request behind a waiter is answered as the failure it is.
        if (failure && waiter.hasContext && FailureAnswerer::answerFor(waiter.context, *failure))
            continue;
        // A waiter that takes the result in with a write that fails rolls back the turn, and the result's write with
        // it: it is answered as that failure, and the waiters behind it as the failure too, as when the result
        // itself cannot be written (the attachment stays in verification).
        try {
            waiter.done(outcome);
        } catch (const DataLayerException &exception) {
            thrown = exception;
            failure = &*thrown;
            outcome = Outcome::HashFailed;
            if (!waiter.hasContext || !FailureAnswerer::answerFor(waiter.context, exception)) {
                CommitGate::rollBack();
                qCritical().noquote() << "The result of the verification of attachment" << m_attachmentId
                                      << "could not be taken in; it stays in verification:" << exception.toString();
            }
        }
    }
    // Deleting the hashing object with this one cancels what still runs.
    deleteLater();
}

} // namespace attachment_file_storage_impl
