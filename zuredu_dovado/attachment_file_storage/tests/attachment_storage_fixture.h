#pragma once

// An attachment file storage over the engine fixture's database, its attachments directory in the fixture's
// temporary directory; every progress event the storage hands out is recorded.

#include "attachment_file_storage.h"
#include "impl/attachment_file_layout.h"
#include "engine_fixture.h"

#include "attachment.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

namespace attachment_file_storage_impl {
class AttachmentFileStorageImpl;
}

class AttachmentStorageFixture : public EngineFixture
{
protected:
    struct Progress
    {
        qint64 roomId;
        qint64 attachmentId;
        qint64 numberOfBytesDone;
    };

    void SetUp() override;
    void TearDown() override;

    void createStorage(AttachmentFileStorage::StartingDatabase database =
                           AttachmentFileStorage::StartingDatabase::Existing);
    void deleteStorage();

    attachment_file_storage_impl::AttachmentFileStorageImpl *impl() const;

    // An attachment in UploadFromClientToServerInProgress, declaring size and checksum, of the message (by default
    // the fixture's).
    Attachment uploadingAttachment(qint64 fileSize, const QByteArray &checksum = QByteArray(),
                                   qint64 textMessageId = 0);
    // An attachment whose file holds content, declaring its SHA-1, waiting in ChecksumVerificationOnServerSideInProgress
    // as a finished upload does; its id.
    qint64 attachmentInVerification(const QByteArray &content);
    AttachmentState stateOf(qint64 attachmentId) const;

    // Hands the chunk to the storage; the outcome is filled in when the storage answers.
    using Outcome = std::shared_ptr<std::optional<AppendAttachmentChunkError>>;
    Outcome append(qint64 attachmentId, qint64 offset, const QByteArray &data, quint32 requestId = 1);
    // Appends and waits for the answer.
    AppendAttachmentChunkError appendAndWait(qint64 attachmentId, qint64 offset, const QByteArray &data);

    // Also while no storage exists.
    QString filePath(qint64 attachmentId) const
    {
        return attachment_file_storage_impl::AttachmentFileLayout::filePath(m_attachmentsDir, attachmentId);
    }
    QString thumbnailPath(qint64 attachmentId) const { return filePath(attachmentId) + QStringLiteral("_thumb.png"); }
    static QByteArray fileContent(const QString &path);

    // Runs the event loop until the predicate holds; false after 15 s (times the tests' time factor).
    static bool waitFor(const std::function<bool()> &predicate);
    static void processEvents();

    QString m_attachmentsDir;
    QPointer<AttachmentFileStorage> m_storage;
    qint64 m_messageId = 0;
    qint64 m_roomId = 0;
    QList<Progress> m_progress;
};
