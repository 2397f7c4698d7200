#pragma once

#include "append_attachment_chunk_routine_queue.h"
#include "attachment_file_storage.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

class EngineEvent;

namespace attachment_file_storage_impl {

class AttachmentChecksumCalculator;
class AttachmentFilePool;
class AttachmentUploadProgressEventSender;
class UnfinishedUploadTracker;

class AttachmentFileStorageImpl : public AttachmentFileStorage
{
    Q_OBJECT

public:
    AttachmentFileStorageImpl(Engine *engine, const QString &attachmentsDir, QObject *parent);
    ~AttachmentFileStorageImpl() override;

    QString attachmentFilePath(qint64 attachmentId) const override;
    bool removeAttachmentFile(qint64 attachmentId) override;
    void appendAttachmentChunk(const client_server_protocol::AppendAttachmentChunkRequest &request, QObject *context,
                               AppendChunkDone done) override;
    client_server_protocol::AttachmentChunkResponse
    readAttachmentChunk(const client_server_protocol::AttachmentChunkRequest &request) override;
    bool writeAttachmentFile(qint64 attachmentId, const QByteArray &data) override;
    void stageFile(const QString &sourcePath, QObject *context, StageDone done) override;
    bool claimStagedFile(const QString &stagedPath, qint64 attachmentId) override;
    void discardStagedFile(const QString &stagedPath) override;
    bool writeAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnailData) override;
    bool readAttachmentThumbnail(qint64 attachmentId, QByteArray *thumbnailData) override;
    void verifyChecksum(qint64 attachmentId, QObject *context, VerificationDone done) override;
    UploadLimits uploadLimits() const override;
    void setUploadLimits(const UploadLimits &limits) override;

    Engine *engine() const { return m_engine; }
    const QString &attachmentsDir() const { return m_attachmentsDir; }
    AttachmentFilePool *filePool() const { return m_filePool; }
    AttachmentUploadProgressEventSender *progressSender() const { return m_progressSender; }
    AppendAttachmentChunkRoutineQueue &routineQueue() { return m_routineQueue; }
    UnfinishedUploadTracker *uploads() const { return m_uploads; }

    // Removes the attachment's file, keeping its thumbnail: the partial file of an upload that is given up.
    bool removeUploadedPart(qint64 attachmentId);
    // The attachment's file was written or removed: a verification that hashes it must not trust its digest.
    void onFileChanged(qint64 attachmentId);
    // The verification ended; a later one of the same attachment starts a new calculator.
    void onVerificationFinished(AttachmentChecksumCalculator *calculator);
    // How many verifications run now.
    int verificationCount() const { return m_verifications.size(); }

    // What a previous run left: attachments in verification are verified again, unfinished uploads are followed
    // and those without progress for the idle time-out removed.
    void scanAttachmentsAtStart();

private:
    // The staging folder of whole files whose attachments are being created: "staging" in the attachments
    // directory, on its file system, so that a file is put in place by a rename.
    QString stagingDir() const;
    QString claimedPath(qint64 attachmentId) const;
    // Renames the claimed file of a committed attachment to the attachment's path; false when it could not be.
    bool placeClaimedFile(qint64 attachmentId);
    // At start, before anything else looks at the files: claimed files whose attachments exist are put in place,
    // every other staged file is removed. Returns how many were put in place and how many removed.
    QPair<int, int> settleStagedFilesAtStart();
    // At start, once every attachment's id is known: the files of the storage's own form that no attachment names
    // are removed (a copy a previous run left at an id whose row it never committed). namedPaths: the paths of
    // the attachments' files relative to the attachments directory. Returns how many.
    int removeUnnamedFilesAtStart(const QSet<QString> &namedPaths);
    void onEngineEvent(const EngineEvent &event);
    // The files of deleted attachments go once the deletion is committed: a deletion rolled back keeps its files.
    void onCommittedEngineEvent(const EngineEvent &event);
    // Removes the files and then the directories they leave empty; true when none of them is left.
    bool removeFiles(qint64 attachmentId, const QStringList &paths);

    Engine *m_engine;
    QString m_attachmentsDir;
    AttachmentFilePool *m_filePool;
    AttachmentUploadProgressEventSender *m_progressSender;
    UnfinishedUploadTracker *m_uploads;
    // At most one running verification per attachment.
    QHash<qint64, AttachmentChecksumCalculator *> m_verifications;
    // Destroyed before the Qt children: the routines it deletes still name the pool.
    AppendAttachmentChunkRoutineQueue m_routineQueue;
};

} // namespace attachment_file_storage_impl
