#include "attachment_checksum_calculator.h"

#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "attachment_file_storage_impl.h"
#include "engine.h"
#include "engine_text.h"
#include "file_hash_calculator.h"

#include <QDebug>

namespace attachment_file_storage_impl {

AttachmentChecksumCalculator::AttachmentChecksumCalculator(qint64 attachmentId, AttachmentFileStorageImpl *storage)
    : QObject(storage)
    , m_attachmentId(attachmentId)
    , m_storage(storage)
{
    connect(storage->engine(), &Engine::engineEvent, this, &AttachmentChecksumCalculator::onEngineEvent);
}

void AttachmentChecksumCalculator::start()
{
    auto *hashCalculator = new FileHashCalculator(m_storage->attachmentFilePath(m_attachmentId), this);
    connect(hashCalculator, &FileHashCalculator::progress, this,
            &AttachmentChecksumCalculator::onFileHashCalculatorProgress);
    connect(hashCalculator, &FileHashCalculator::finished, this,
            &AttachmentChecksumCalculator::onFileHashCalculatorFinished);
    hashCalculator->startAndDeleteWhenFinished();
}

void AttachmentChecksumCalculator::onFileHashCalculatorProgress(qint64 bytesProcessed, qint64 /*bytesTotal*/)
{
    if (m_isAbandoned)
        return;
    const Attachment attachment = m_storage->engine()->attachmentEngine()->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(m_attachmentId);
        deleteLater();
        return;
    }
    emit m_storage->uploadProgressForRoomMembers(
        attachment.roomId(), client_server_protocol::AttachmentUploadProgressEvent(m_attachmentId, bytesProcessed));
}

void AttachmentChecksumCalculator::onFileHashCalculatorFinished(const QByteArray &result, const QString &errorString)
{
    deleteLater();
    if (m_isAbandoned)
        return;
    AttachmentEngine *attachments = m_storage->engine()->attachmentEngine();
    const Attachment attachment = attachments->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(m_attachmentId);
        return;
    }
    if (result.isEmpty())
        qCritical() << errorString;
    // A file that cannot be hashed cannot be served either: the upload ends in a state the client can act on.
    const AttachmentState state = !result.isEmpty() && result == attachment.fileChecksum()
                                      ? AttachmentState::ReadyForDownloadFromServerToClient
                                      : AttachmentState::ChecksumVerificationOnServerSideMismatch;
    attachments->updateAttachmentState(m_attachmentId, state);
    if (state.value() == AttachmentState::ChecksumVerificationOnServerSideMismatch) {
        qCritical() << state.name() << ":" << attachment.fileName() << ":"
                    << m_storage->attachmentFilePath(m_attachmentId);
    }
}

void AttachmentChecksumCalculator::onEngineEvent(const EngineEvent &event)
{
    if (event.type().value() == EngineEventType::AttachmentDeleted
        && static_cast<const AttachmentDeletedEngineEvent &>(event).attachmentId() == m_attachmentId) {
        m_isAbandoned = true;
        deleteLater();
    }
}

} // namespace attachment_file_storage_impl
