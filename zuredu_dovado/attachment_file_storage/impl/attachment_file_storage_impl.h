#pragma once

#include "append_attachment_chunk_routine_queue.h"
#include "attachment.h"
#include "attachment_file_storage.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class AttachmentEngine;
class QTimer;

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
    AttachmentFileStorageImpl(Engine *engine, const QString &attachmentsDir, QObject *parent,
                              StartingDatabase database = StartingDatabase::Existing);
    ~AttachmentFileStorageImpl() override;

    QString attachmentFilePath(qint64 attachmentId) const override;
    QString fileRefusal(qint64 attachmentId) const override;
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
    // A verification settled in the stop's turn, which was rolled back: its row waits in verification again, and
    // the storage's end names it with those the stop left unsettled.
    void onVerificationRolledBack(qint64 attachmentId) { m_rolledBackVerifications.insert(attachmentId); }
    // How many verifications run now.
    int verificationCount() const { return m_verifications.size(); }

    // What a previous run left: attachments in verification are verified again, unfinished uploads are followed
    // and those without progress for the idle time-out removed. Files that no row names are set aside, never
    // deleted; a start that made its database touches no file.
    void scanAttachmentsAtStart();

    // The folder inside the attachments directory where a start puts the files that no attachment names, in a
    // folder of its own per start.
    static constexpr char kSetAsideDirName[] = "set-aside";

private:
    // The staging folder of whole files whose attachments are being created: "staging" in the attachments
    // directory, on its file system, so that a file is put in place by a rename.
    QString stagingDir() const;
    QString claimedPath(qint64 attachmentId) const;
    // Renames the claimed file of a committed attachment to the attachment's path; false when it could not be,
    // and the copy is kept for the next try.
    bool placeClaimedFile(qint64 attachmentId);
    // Puts in place, while the server runs, the copies that could not be so far, and verifies each that comes into
    // place; while any is left, it is tried again after a pause that doubles up to a minute.
    void retryUnplacedCopies();
    void schedulePlacementRetry();
    // The claimed copy that failed to come into place is no longer waited for (its attachment's file was written
    // anew or the attachment deleted): removed with the attachment, set aside otherwise.
    void dropUnplacedCopy(qint64 attachmentId, bool attachmentDeleted);

    // What a start did with the files a previous run left.
    struct StartFiles {
        int placed = 0;
        int waiting = 0;
        int removed = 0;
        int setAside = 0;
        qint64 setAsideBytes = 0;
        // Ready attachments that are not served: their file is missing, or its size is not theirs.
        QList<qint64> missing;
        QList<qint64> mismatched;
        // What the set-aside folders of earlier starts hold.
        int earlierSetAside = 0;
        qint64 earlierSetAsideBytes = 0;
    };
    // At start, before anything else looks at the files: a claimed copy is put in place while its row waits for
    // it (and the row is verified again), kept when that fails, set aside when its row has moved on; the copies
    // of turns that never committed are removed.
    void settleStagedFilesAtStart(StartFiles *files);
    // At start, once every attachment's id is known: the files of the storage's own form that no attachment names
    // are set aside (a copy a previous run left at an id whose row it never committed, or files restored without
    // their rows). namedPaths: the paths of the attachments' files relative to the attachments directory.
    void setAsideUnnamedFilesAtStart(const QSet<QString> &namedPaths, StartFiles *files);
    // At start: a ready attachment whose file is missing, or is not a file of its size, is named.
    void checkReadyFileAtStart(const Attachment &attachment, StartFiles *files);
    // At start: what the set-aside folders of earlier starts hold, counted and kept in m_setAsidePaths.
    void countEarlierSetAsideAtStart(StartFiles *files);
    // The record, in the set-aside folder, of the files a start or a run set aside (and of those put back that are
    // not found to be their rows' yet): the next start compares the files put back in place with their rows.
    QString setAsideRecordPath() const;
    // *isUsable is false where a record lies there that cannot be taken as the server's own: not a file of its own,
    // unreadable, or holding other lines than paths. Such a record names nothing for certain.
    QSet<QString> readSetAsideRecord(bool *isUsable) const;
    void writeSetAsideRecord();
    // At start: the ready attachments whose files were put back are hashed on a pool and served once they match.
    void checkPutBackFiles(const QList<Attachment> &attachments);
    // Whether a file at the attachment's place may have been put back: the record names its path, a set-aside
    // folder holds one there, or the record could not be read.
    bool isPutBack(qint64 attachmentId, bool isRecordUsable) const;
    // Walks the earlier set-aside folders once: what they hold, and the folders among them that cannot be read.
    void indexSetAside();
    // Whether a folder that cannot be read may hold the files of every id (a whole set-aside folder, or its
    // staging folder), so that no id can be known free.
    bool unreadableSetAsideHoldsEveryId() const;
    // The set-aside folders that cannot be read and what that means for new attachments; empty when there are none.
    QString unreadableSetAsideText() const;
    // Moves the file into this start's set-aside folder under its path relative to the attachments directory.
    bool setAside(const QString &path, StartFiles *files);
    // A new attachment's paths (its file, thumbnail and claimed copy) are its own: files found there are set aside.
    void setAsideFilesInTheWay(qint64 attachmentId);
    // Whether a new attachment may take the id: none of its paths holds a file, in place or in any set-aside
    // folder, so that no file put back later can be taken for the new row's.
    bool isFreeForNewAttachment(qint64 attachmentId);
    void onEngineEvent(const EngineEvent &event);
    // The files of deleted attachments go once the deletion is committed: a deletion rolled back keeps its files.
    void onCommittedEngineEvent(const EngineEvent &event);
    // Removes the files and then the directories they leave empty; true when none of them is left.
    bool removeFiles(qint64 attachmentId, const QStringList &paths);

    Engine *m_engine;
    // Asked for every new attachment's id; told to stop asking when the storage goes.
    QPointer<AttachmentEngine> m_attachmentEngine;
    QString m_attachmentsDir;
    AttachmentFilePool *m_filePool;
    AttachmentUploadProgressEventSender *m_progressSender;
    UnfinishedUploadTracker *m_uploads;
    StartingDatabase m_startingDatabase;
    // Attachments whose claimed copy waits in the staging folder because putting it in place failed.
    QSet<qint64> m_unplacedCopies;
    // Runs retryUnplacedCopies while copies wait; the pause before its next run.
    QTimer *m_placementRetry;
    int m_placementRetryMs;
    // This start's folder for what no attachment names, made when the first file goes there.
    QString m_setAsideDir;
    // The set-aside folders that earlier starts made, as this start found them.
    QStringList m_earlierSetAsideDirs;
    // What every set-aside folder holds, by path relative to it (so to the attachments folder), once walked.
    QSet<QString> m_setAsidePaths;
    bool m_isSetAsideIndexed = false;
    int m_earlierSetAsideFiles = 0;
    qint64 m_earlierSetAsideBytes = 0;
    // The set-aside folders that could not be read, and each one's path relative to its set-aside folder ("" for a
    // whole one): an id whose file's, thumbnail's or claimed copy's path lies under one is not given out.
    QStringList m_unreadableSetAside;
    QStringList m_unreadablePrefixes;
    // What the previous run's record named; the ready attachments whose files were put back and are not checked
    // yet, and those whose files were found to be other bytes.
    QSet<QString> m_recordedSetAside;
    // The record could not be read: every ready file is compared with its checksum by the next start with rows, and
    // until then the record is left as it is.
    bool m_isRecordUnusable = false;
    QSet<qint64> m_putBackUnchecked;
    QSet<qint64> m_putBackMismatched;
    // The ids refused one after another so far, named in one line once a free one comes.
    qint64 m_firstRefusedId = 0;
    qint64 m_refusedIds = 0;
    QString m_firstRefusedPath;
    // At most one running verification per attachment.
    QHash<qint64, AttachmentChecksumCalculator *> m_verifications;
    QSet<qint64> m_rolledBackVerifications;
    // Destroyed before the Qt children: the routines it deletes still name the pool.
    AppendAttachmentChunkRoutineQueue m_routineQueue;
};

} // namespace attachment_file_storage_impl
