#pragma once

#include "attachment_file_storage.h"

#include "attachment.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

namespace attachment_file_storage_impl {

class AttachmentFileStorageImpl;

// The uploads that have not reached the server's checksum verification: attachments that are new, whose checksum
// their client is computing, whose file is being uploaded, or whose upload failed and may be resumed. Their partial
// files belong to the author of the attachment's message (the one whose content it is), and one author's unfinished
// uploads together hold at most a bounded number of bytes. An upload that makes no progress (no chunk written, no
// change to its record) for the idle time-out loses its partial file; one that was still open is marked failed, as a
// refused chunk leaves it, so its message shows the attachment as failed and the client may start it over.
// Main thread only.
class UnfinishedUploadTracker : public QObject
{
    Q_OBJECT

public:
    using UploadLimits = AttachmentFileStorage::UploadLimits;

    explicit UnfinishedUploadTracker(AttachmentFileStorageImpl *storage);

    static bool isUnfinished(const AttachmentState &state);

    const UploadLimits &limits() const { return m_limits; }
    // Takes effect at once; the periodic check starts over with the new interval once it runs.
    void setLimits(const UploadLimits &limits);
    // UTC milliseconds; tests move time on instead of waiting.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    qint64 now() const { return m_clock(); }

    // An attachment found at start: its last progress is this start, or its record's change or its file's should
    // either come later.
    void trackAtStart(const Attachment &attachment);
    // The record changed: once the change is committed, an unfinished upload is followed from then on, any other
    // forgotten; a change rolled back changes nothing.
    void onAttachmentChanged(const Attachment &attachment);
    void forget(qint64 attachmentId);
    // The attachment's file now holds that many bytes; for an unfinished upload that is progress.
    void onFileWritten(qint64 attachmentId, qint64 fileSize);
    // Whether the attachment's file may hold newFileSize bytes: never less than it holds now, and more only while
    // the unfinished uploads of the author of its message stay within the limit.
    bool mayHold(const Attachment &attachment, qint64 newFileSize);

    bool isTracked(qint64 attachmentId) const { return m_uploads.contains(attachmentId); }
    qint64 unfinishedBytesOfUser(qint64 userId) const { return m_bytesByUser.value(userId); }

    // Removes the partial files of the uploads without progress for the idle time-out and marks the open ones
    // failed; then every check interval.
    void startIdleChecks();
    void removeIdleUploads();

private:
    struct Upload
    {
        qint64 ownerUserId = 0;
        qint64 textMessageId = 0;
        qint64 fileBytes = 0;
        qint64 lastProgressUtcMillis = 0;
    };

    void applyAttachmentChange(const Attachment &attachment, qint64 changedUtcMillis);
    Upload &track(const Attachment &attachment, qint64 lastProgressUtcMillis);
    qint64 ownerOf(qint64 textMessageId) const;
    void setFileBytes(Upload &upload, qint64 fileBytes);
    void setOwner(Upload &upload, qint64 ownerUserId);

    AttachmentFileStorageImpl *m_storage;
    UploadLimits m_limits;
    std::function<qint64()> m_clock;
    QHash<qint64, Upload> m_uploads;
    // Owner's user id -> the bytes of its unfinished uploads' files.
    QHash<qint64, qint64> m_bytesByUser;
    QTimer m_idleCheckTimer;
};

} // namespace attachment_file_storage_impl
