#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class EngineEvent;

namespace attachment_file_storage_impl {

class AttachmentFileStorageImpl;

// Verifies a completely uploaded attachment: hashes its file on the thread pool, tells the room's members how far
// the hashing has come, and moves the attachment to ReadyForDownloadFromServerToClient when the SHA-1 digest
// equals the checksum the client declared, to ChecksumVerificationOnServerSideMismatch otherwise, also when the
// file cannot be read. Deletes itself when done or when its attachment is deleted; destroyed with the storage,
// it abandons the hashing and the attachment is verified again at the next start.
class AttachmentChecksumCalculator : public QObject
{
    Q_OBJECT

public:
    AttachmentChecksumCalculator(qint64 attachmentId, AttachmentFileStorageImpl *storage);

    qint64 attachmentId() const { return m_attachmentId; }
    void start();

private slots:
    void onFileHashCalculatorProgress(qint64 bytesProcessed, qint64 bytesTotal);
    void onFileHashCalculatorFinished(const QByteArray &result, const QString &errorString);

private:
    void onEngineEvent(const EngineEvent &event);

    qint64 m_attachmentId;
    AttachmentFileStorageImpl *m_storage;
    // Set when the attachment was deleted: a result that still arrives is dropped.
    bool m_isAbandoned = false;
};

} // namespace attachment_file_storage_impl
