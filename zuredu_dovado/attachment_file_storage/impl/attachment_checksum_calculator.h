#pragma once

#include "attachment_file_storage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DataLayerException;
class EngineEvent;
class FileHashCalculator;

namespace attachment_file_storage_impl {

class AttachmentFileStorageImpl;

// Verifies a completely uploaded attachment: hashes its file on the pool of file work (AttachmentFileWorkPool), tells
// the room's members how far the hashing has come, and settles the attachment. Its SHA-1 digest equal to the
// checksum the client declared makes it ReadyForDownloadFromServerToClient, any other digest
// ChecksumVerificationOnServerSideMismatch, as does a file that cannot be read. A file the disk does not keep (its
// sync fails) settles nothing: that is no fault of the client's bytes. Where no checksum was declared, the digest becomes the checksum, provided the file has the
// declared size.
//
// The digest settles the attachment only if it still tells the truth about it: the attachment still waits in
// ChecksumVerificationOnServerSideInProgress, and its file was not written while it was hashed (a file written
// meanwhile is hashed again). It reads the attachment as committed (a turn under way may still be rolled back), and
// settles it only after the file and its folders were synced, so that a ready attachment's file survives a power
// cut. One calculator runs per attachment; it deletes itself when done or when the deletion of its attachment is
// committed; destroyed with the storage, it abandons the hashing and the attachment is verified again at the next
// start.
class AttachmentChecksumCalculator : public QObject
{
    Q_OBJECT

public:
    AttachmentChecksumCalculator(qint64 attachmentId, AttachmentFileStorageImpl *storage);

    qint64 attachmentId() const { return m_attachmentId; }
    void start();
    // done runs once with the outcome, unless context is gone by then.
    void addWaiter(QObject *context, AttachmentFileStorage::VerificationDone done);
    // The file was written: a digest computed until now says nothing about it.
    void onFileChanged() { m_isFileChanged = true; }

private slots:
    void onFileHashCalculatorProgress(qint64 bytesProcessed, qint64 bytesTotal);
    void onFileHashCalculatorFinished(const QByteArray &result, const QString &errorString);

private:
    struct Waiter {
        QPointer<QObject> context;
        bool hasContext;
        AttachmentFileStorage::VerificationDone done;
    };

    void settle(const QByteArray &result, const QString &errorString);
    void onEngineEvent(const EngineEvent &event);
    // failure: the database failure that ends it, which the waiters' requests are answered with.
    void finish(AttachmentFileStorage::VerificationOutcome outcome, const DataLayerException *failure = nullptr);
    // The database failed while the attachment was settled: the writes are rolled back and each waiter's request
    // gets its failure answer; the attachment stays in verification, which a later one (or the next start) takes
    // up again.
    void finishOnStorageFailure(const DataLayerException &exception);

    qint64 m_attachmentId;
    AttachmentFileStorageImpl *m_storage;
    QPointer<FileHashCalculator> m_hashCalculator;
    QList<Waiter> m_waiters;
    bool m_isFileChanged = false;
    // The file was synced after the digest was computed: the next look at the digest may settle the attachment.
    bool m_isSynced = false;
    bool m_isFinished = false;
};

} // namespace attachment_file_storage_impl
