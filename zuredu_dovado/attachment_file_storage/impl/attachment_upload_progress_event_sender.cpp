/*
 * Turns the chunks written to an upload into progress events for the members of the room. A
 * chunk's byte count is first checked against the attachment's record, then the map of last send
 * times decides whether an event is due. The event leaves through the storage's signal, its room
 * found by way of the attachment's message.
 */
#include "attachment_upload_progress_event_sender.h"

#include "attachment_engine.h"
#include "attachment_file_storage_impl.h"
#include "engine.h"
#include "engine_text.h"
#include "text_message_engine.h"

#include <QDateTime>
#include <QDebug>

namespace attachment_file_storage_impl {

AttachmentUploadProgressEventSender::AttachmentUploadProgressEventSender(AttachmentFileStorageImpl *storage)
    : QObject(storage)
    , m_storage(storage)
{
}

void AttachmentUploadProgressEventSender::onAttachmentChunkAppended(qint64 attachmentId, qint64 numberOfUploadedBytes)
{
    const Attachment attachment = m_storage->engine()->attachmentEngine()->attachmentByAttachmentId(attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(attachmentId);
        return;
    }
    if (attachment.fileSize() < numberOfUploadedBytes) {
        qCritical() << "attachment.fileSize() < numberOfUploadedBytes";
        return;
    }
    // The completing chunk passes by the throttle, and its entry goes at once instead of waiting
    // for a later call to sweep it.
    if (attachment.fileSize() == numberOfUploadedBytes) {
        sendAttachmentUploadProgressEvent(attachmentId, numberOfUploadedBytes);
        m_lastSentUtcMillis.remove(attachmentId);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!m_lastSentUtcMillis.contains(attachmentId)) {
        m_lastSentUtcMillis.insert(attachmentId, now);
        sendAttachmentUploadProgressEvent(attachmentId, numberOfUploadedBytes);
    }
    // Sweeps the entries of all attachments, after the check above, so the call that finds an
    // entry too old sends nothing for it itself. With chunks at 0, 300, 600 and 700 ms, events go
    // out at 0 and 700: the call at 600 only drops the entry.
    m_lastSentUtcMillis.removeIf(
        [now](const QHash<qint64, qint64>::iterator it) { return it.value() + kThrottleIntervalMsec < now; });
}

void AttachmentUploadProgressEventSender::sendAttachmentUploadProgressEvent(qint64 attachmentId,
                                                                            qint64 numberOfBytesDone)
{
    Engine *engine = m_storage->engine();
    const Attachment attachment = engine->attachmentEngine()->attachmentByAttachmentId(attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(attachmentId);
        return;
    }
    const TextMessage textMessage = engine->textMessageEngine()->textMessageByTextMessageId(attachment.textMessageId());
    if (textMessage.isNull()) {
        qCritical() << EngineText::textMessageNotFound(attachment.textMessageId());
        return;
    }
    emit m_storage->uploadProgressForRoomMembers(
        textMessage.roomId(), client_server_protocol::AttachmentUploadProgressEvent(attachmentId, numberOfBytesDone));
}

} // namespace attachment_file_storage_impl
