#pragma once

#include <QHash>
#include <QObject>

namespace attachment_file_storage_impl {

class AttachmentFileStorageImpl;

// Tells the members of an attachment's room how far its upload has come: at most one event per attachment while
// its last one is younger than 500 ms (an entry lives until a later call finds it older), and always the event of
// the chunk that completes the upload.
class AttachmentUploadProgressEventSender : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kThrottleIntervalMsec = 500;

    explicit AttachmentUploadProgressEventSender(AttachmentFileStorageImpl *storage);

    // After every completely written chunk, with the new file size.
    void onAttachmentChunkAppended(qint64 attachmentId, qint64 numberOfUploadedBytes);
    // One event to the members of the room of the attachment's message.
    void sendAttachmentUploadProgressEvent(qint64 attachmentId, qint64 numberOfBytesDone);

private:
    AttachmentFileStorageImpl *m_storage;
    // Attachment id -> when its last throttled event went out (UTC milliseconds).
    QHash<qint64, qint64> m_lastSentUtcMillis;
};

} // namespace attachment_file_storage_impl
