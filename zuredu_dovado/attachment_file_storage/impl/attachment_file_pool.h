#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace attachment_file_storage_impl {

class AttachmentFile;

// At most one open AttachmentFile per attachment, each closed once it has not been used for the idle period
// (5000 ms), so the chunks of one transfer share a handle and idle files do not stay open.
class AttachmentFilePool : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kIdleCloseIntervalMsec = 5000;

    AttachmentFilePool(const QString &attachmentsDir, QObject *parent);
    ~AttachmentFilePool() override;

    // The attachment's file, created (closed) on first use; every call restarts its idle period. Never null.
    AttachmentFile *attachmentFile(qint64 attachmentId);
    // Closes and drops the attachment's file, if the pool holds one: its path is about to be replaced or removed.
    void forget(qint64 attachmentId);

    // For tests: how many files the pool holds, the idle period of files used from now on, and a cap on the
    // bytes one write accepts.
    int fileCount() const { return m_files.size(); }
    void setIdleCloseIntervalForTest(qint64 msec) { m_idleCloseIntervalMsec = msec; }
    void setMaxBytesPerWriteForTest(qint64 bytes);

private slots:
    void onAttachmentFileTimeout();

private:
    QString m_attachmentsDir;
    QHash<qint64, AttachmentFile *> m_files;
    qint64 m_idleCloseIntervalMsec = kIdleCloseIntervalMsec;
    qint64 m_maxBytesPerWrite = 0;
};

} // namespace attachment_file_storage_impl
