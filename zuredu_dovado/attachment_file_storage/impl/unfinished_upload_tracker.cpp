#include "unfinished_upload_tracker.h"

#include "attachment_engine.h"
#include "attachment_file_storage_impl.h"
#include "commit_gate.h"
#include "engine.h"
#include "text_message_engine.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>

namespace attachment_file_storage_impl {

UnfinishedUploadTracker::UnfinishedUploadTracker(AttachmentFileStorageImpl *storage)
    : QObject(storage)
    , m_storage(storage)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_idleCheckTimer.setInterval(std::chrono::milliseconds(m_limits.idleUploadCheckIntervalMsec));
    connect(&m_idleCheckTimer, &QTimer::timeout, this, &UnfinishedUploadTracker::removeIdleUploads);
}

bool UnfinishedUploadTracker::isUnfinished(const AttachmentState &state)
{
    return state.isClientSide();
}

void UnfinishedUploadTracker::setLimits(const UploadLimits &limits)
{
    m_limits = limits;
    m_idleCheckTimer.setInterval(std::chrono::milliseconds(limits.idleUploadCheckIntervalMsec));
}

void UnfinishedUploadTracker::trackAtStart(const Attachment &attachment)
{
    // Followed already since a change in this run, which knows better.
    if (!isUnfinished(attachment.attachmentState()) || m_uploads.contains(attachment.attachmentId()))
        return;
    const QFileInfo file(m_storage->attachmentFilePath(attachment.attachmentId()));
    // A failed upload without a file holds nothing and waits for nothing: its client starts it over or not.
    const AttachmentState::Value state = attachment.attachmentState().value();
    if (!file.exists()
        && (state == AttachmentState::UploadFromClientToServerFailed
            || state == AttachmentState::ChecksumCalculationOnClientSideFailed))
        return;
    // The time the server was stopped is no idleness of the client's, which could not upload then: the upload has
    // its whole time-out from this start, or from its last progress should that lie later (a clock set back).
    const qint64 fileChanged = file.exists() ? file.lastModified().toMSecsSinceEpoch() : 0;
    track(attachment, qMax(qMax(attachment.lastModifiedUtcMillis(), fileChanged), now()));
}

void UnfinishedUploadTracker::onAttachmentChanged(const Attachment &attachment)
{
    // What the tracker does with an upload (remove its part, mark it failed, count its bytes) follows the committed
    // record: a change in a turn that is rolled back leaves the upload followed as before. The chunks written in the
    // meantime are real and counted at once (mayHold, onFileWritten). The change counts as progress when it was made.
    CommitGate::afterCommit([tracker = QPointer<UnfinishedUploadTracker>(this), attachment, changedAt = now()] {
        if (tracker)
            tracker->applyAttachmentChange(attachment, changedAt);
    });
}

void UnfinishedUploadTracker::applyAttachmentChange(const Attachment &attachment, qint64 changedUtcMillis)
{
    if (!isUnfinished(attachment.attachmentState())) {
        forget(attachment.attachmentId());
        return;
    }
    auto it = m_uploads.find(attachment.attachmentId());
    if (it == m_uploads.end()) {
        track(attachment, changedUtcMillis);
        return;
    }
    // Moved to another message: its bytes are now that message's author's.
    if (it->textMessageId != attachment.textMessageId()) {
        it->textMessageId = attachment.textMessageId();
        setOwner(*it, ownerOf(attachment.textMessageId()));
    }
    it->lastProgressUtcMillis = changedUtcMillis;
}

void UnfinishedUploadTracker::forget(qint64 attachmentId)
{
    auto it = m_uploads.find(attachmentId);
    if (it == m_uploads.end())
        return;
    setFileBytes(*it, 0);
    m_uploads.erase(it);
}

void UnfinishedUploadTracker::onFileWritten(qint64 attachmentId, qint64 fileSize)
{
    auto it = m_uploads.find(attachmentId);
    if (it == m_uploads.end())
        return;
    setFileBytes(*it, fileSize);
    it->lastProgressUtcMillis = now();
}

bool UnfinishedUploadTracker::mayHold(const Attachment &attachment, qint64 newFileSize)
{
    auto it = m_uploads.find(attachment.attachmentId());
    Upload &upload = it != m_uploads.end() ? *it : track(attachment, now());
    if (newFileSize <= upload.fileBytes)
        return true;
    const qint64 total = m_bytesByUser.value(upload.ownerUserId) - upload.fileBytes + newFileSize;
    if (total <= m_limits.maxUnfinishedUploadBytesPerUser)
        return true;
    qWarning().noquote() << QStringLiteral("A chunk of attachment %1 is refused: the unfinished uploads of user %2 "
                                           "would hold %3 bytes, more than the %4 allowed")
                                .arg(attachment.attachmentId())
                                .arg(upload.ownerUserId)
                                .arg(total)
                                .arg(m_limits.maxUnfinishedUploadBytesPerUser);
    return false;
}

void UnfinishedUploadTracker::startIdleChecks()
{
    removeIdleUploads();
    m_idleCheckTimer.start();
}

void UnfinishedUploadTracker::removeIdleUploads()
{
    const qint64 deadline = now() - m_limits.idleUploadTimeoutMsec;
    QList<qint64> idle;
    for (auto it = m_uploads.cbegin(); it != m_uploads.cend(); ++it) {
        if (it->lastProgressUtcMillis <= deadline)
            idle.append(it.key());
    }
    if (idle.isEmpty())
        return;
    AttachmentEngine *attachments = m_storage->engine()->attachmentEngine();
    qint64 removedBytes = 0;
    for (const qint64 attachmentId : idle) {
        auto it = m_uploads.find(attachmentId);
        removedBytes += it->fileBytes;
        m_storage->removeUploadedPart(attachmentId);
        setFileBytes(*it, 0);
        const Attachment attachment = attachments->attachmentByAttachmentId(attachmentId);
        switch (attachment.attachmentState().value()) {
        case AttachmentState::Initial:
        case AttachmentState::ChecksumCalculationOnClientSideInProgress:
        case AttachmentState::UploadFromClientToServerInProgress:
            attachments->updateAttachmentState(attachmentId, AttachmentState::UploadFromClientToServerFailed);
            break;
        default:
            // Failed already: only its file goes.
            break;
        }
        // The change of state above is no progress: the upload is over once that is committed (the change itself
        // reaches the tracker then, and is forgotten behind it).
        CommitGate::afterCommit([tracker = QPointer<UnfinishedUploadTracker>(this), attachmentId] {
            if (tracker)
                tracker->forget(attachmentId);
        });
        qDebug() << "Upload without progress removed with its partial file, attachmentId:" << attachmentId;
    }
    qInfo().noquote() << QStringLiteral("Removed %1 uploads without progress for %2 hours and %3 bytes of their "
                                        "partial files")
                             .arg(idle.size())
                             .arg(double(m_limits.idleUploadTimeoutMsec) / 3600000.0)
                             .arg(removedBytes);
}

UnfinishedUploadTracker::Upload &UnfinishedUploadTracker::track(const Attachment &attachment,
                                                                qint64 lastProgressUtcMillis)
{
    Upload &upload = m_uploads[attachment.attachmentId()];
    upload.textMessageId = attachment.textMessageId();
    upload.ownerUserId = ownerOf(attachment.textMessageId());
    upload.lastProgressUtcMillis = lastProgressUtcMillis;
    const QFileInfo file(m_storage->attachmentFilePath(attachment.attachmentId()));
    setFileBytes(upload, file.isFile() ? file.size() : 0);
    return upload;
}

qint64 UnfinishedUploadTracker::ownerOf(qint64 textMessageId) const
{
    // A message that is gone leaves its attachments to no one (0), where they still count together.
    return m_storage->engine()->textMessageEngine()->textMessageByTextMessageId(textMessageId).userId();
}

void UnfinishedUploadTracker::setFileBytes(Upload &upload, qint64 fileBytes)
{
    qint64 &total = m_bytesByUser[upload.ownerUserId];
    total += fileBytes - upload.fileBytes;
    upload.fileBytes = fileBytes;
    if (total == 0)
        m_bytesByUser.remove(upload.ownerUserId);
}

void UnfinishedUploadTracker::setOwner(Upload &upload, qint64 ownerUserId)
{
    const qint64 bytes = upload.fileBytes;
    setFileBytes(upload, 0);
    upload.ownerUserId = ownerUserId;
    setFileBytes(upload, bytes);
}

} // namespace attachment_file_storage_impl
