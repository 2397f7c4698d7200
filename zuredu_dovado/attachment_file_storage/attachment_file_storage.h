#pragma once

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachment_upload_progress_event.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class Engine;

// The content of attachments on disk: one file per attachment, named from the SHA-1 digest of its id in a
// two-level tree under the attachments directory, and an optional thumbnail beside it. An attachment's file
// holds exactly the bytes uploaded so far, so its size tells a client where to resume; everything else about the
// attachment lives in the database.
//
// The server holds one storage. It follows the engine: the files of deleted attachments go, a finished upload is
// hashed and compared with the checksum the client declared, and attachments left in verification by a previous
// run are verified again on the first event-loop turn after creation. Uploads that do not finish are bounded: the
// partial files of one user's unfinished uploads hold a limited number of bytes together, and an upload without
// progress for a day loses its partial file and is marked failed. Main thread only.
class AttachmentFileStorage : public QObject
{
    Q_OBJECT

public:
    using AppendChunkDone = std::function<void(const client_server_protocol::AppendAttachmentChunkResponse &response)>;

    // The bounds of uploads that do not finish. An upload is unfinished from the attachment's creation until its
    // file is complete and the server verifies it; its partial file belongs to the author of the attachment's
    // message.
    struct UploadLimits
    {
        // What the partial files of one user's unfinished uploads may hold together: a chunk that would pass it is
        // refused with FileWriteError.
        static constexpr qint64 kDefaultMaxUnfinishedUploadBytesPerUser = 4LL * 1024 * 1024 * 1024;
        // An upload without progress (no chunk written, no change of its record) for this long loses its partial
        // file; an open one is marked UploadFromClientToServerFailed.
        static constexpr qint64 kDefaultIdleUploadTimeoutMsec = 24LL * 60 * 60 * 1000;
        // How often the uploads are looked at for that, besides once at start.
        static constexpr qint64 kDefaultIdleUploadCheckIntervalMsec = 10LL * 60 * 1000;

        qint64 maxUnfinishedUploadBytesPerUser = kDefaultMaxUnfinishedUploadBytesPerUser;
        qint64 idleUploadTimeoutMsec = kDefaultIdleUploadTimeoutMsec;
        qint64 idleUploadCheckIntervalMsec = kDefaultIdleUploadCheckIntervalMsec;
    };

    // How a checksum verification ended: the attachment is ready for download, its file does not match the declared
    // checksum, the file could not be hashed (the attachment is then a mismatch too), the disk did not keep the file
    // (its sync failed: the full-disk WARNING or the failure is logged, and the attachment stays in
    // ChecksumVerificationOnServerSideInProgress, verified again at the next start), or the verification ended
    // without a result because the attachment was deleted or left ChecksumVerificationOnServerSideInProgress.
    enum class VerificationOutcome { Ready, Mismatch, HashFailed, DiskFailed, Abandoned };
    using VerificationDone = std::function<void(VerificationOutcome outcome)>;

    // Whether the database was there before this start or made by it. No row of a database made now names the
    // files already in the attachments directory (a backup's files restored ahead of its database): that start
    // leaves every one of them as it is.
    enum class StartingDatabase { Existing, MadeNow };

    // attachmentsDir must be absolute for anything to be written.
    static AttachmentFileStorage *create(Engine *engine, const QString &attachmentsDir, QObject *parent,
                                         StartingDatabase database = StartingDatabase::Existing);
    // Starts, and keeps, the threads that copy, sync and hash whole files (a pool of their own, apart from the one
    // that builds the clients' pages): at start-up, while descriptors are free.
    static void startThreads();
    // At the stop, first: a copy not begun makes no file (nobody waits for it any more).
    static void beginStop();
    // At the stop, after the storage is gone and before the database lock goes: the work under way ends, so that
    // no file is written into the attachments folder once another process may own it. Its results were delivered
    // or dropped by the stop before (PoolCall::finishAtStop).
    static void stopThreads();

    // The path of the attachment's file (no file-system access).
    virtual QString attachmentFilePath(qint64 attachmentId) const = 0;
    // Why the file in the attachment's place is not served as the ready attachment's: put back from a set-aside
    // folder and not yet compared with the attachment's checksum, or found to be other bytes. Empty when nothing
    // stands against it.
    virtual QString fileRefusal(qint64 attachmentId) const
    {
        Q_UNUSED(attachmentId);
        return QString();
    }
    // Removes the file, its thumbnail and the directories they leave empty. True when nothing is left.
    virtual bool removeAttachmentFile(qint64 attachmentId) = 0;
    // Writes one uploaded chunk after those of the same attachment that came before it. done runs exactly once
    // with the chunk's outcome, possibly before this returns, and never once context is destroyed. When more than
    // 128 MiB of chunk data wait already, this chunk alone is refused with FileWriteError, as is a chunk that would
    // take the unfinished uploads of the message's author past their limit. The caller has checked that the
    // attachment exists and is being uploaded; a chunk that finds it no longer so when its turn comes is refused
    // with WrongAttachmentStateError.
    virtual void appendAttachmentChunk(const client_server_protocol::AppendAttachmentChunkRequest &request,
                                       QObject *context, AppendChunkDone done) = 0;
    // The bytes at the offset, fewer at the end of the file; "Cannot read attachment chunk" when the file cannot
    // be read.
    virtual client_server_protocol::AttachmentChunkResponse
    readAttachmentChunk(const client_server_protocol::AttachmentChunkRequest &request) = 0;
    // Replaces the whole file.
    virtual bool writeAttachmentFile(qint64 attachmentId, const QByteArray &data) = 0;
    // How a whole file was stored: Failed when the source is missing or unreadable, DiskFull when the file system
    // had no room for it (its one WARNING, which names the path, is written), Stopped when the server stops and the
    // copy was not begun (nothing is wrong, and nothing is logged). A file that was not stored leaves nothing behind.
    enum class StoreOutcome { Stored, Failed, DiskFull, Stopped };
    // A whole file received before its attachment exists (a web upload) is staged first: copied on the pool of file
    // work (startThreads) into the staging folder inside the attachments directory (the same file system) and synced, so that the turn
    // that creates its attachment does not wait for the copy and no attachment id is ever given a file before its
    // row. done runs on the main thread with the outcome and, when Stored, the staged file's path; never once
    // context is destroyed (the staged file is then removed). A full disk writes its one WARNING and removes what
    // was copied.
    using StageDone = std::function<void(StoreOutcome outcome, const QString &stagedPath)>;
    virtual void stageFile(const QString &sourcePath, QObject *context, StageDone done) = 0;
    // In the turn that has just moved the new attachment to ChecksumVerificationOnServerSideInProgress: the staged
    // file takes the attachment's id as its name in the staging folder. It is renamed into place when the turn
    // commits, before anything of the turn reaches a client, and removed when the turn rolls back; a server stopped
    // in between finds it at its next start and puts it in place while the row still waits for it. A placement that
    // fails keeps the copy: a verification of the attachment tries again (and ends Abandoned, the row still in
    // verification, while it fails), and so does the next start. False (the staged file removed) when it cannot be
    // renamed.
    virtual bool claimStagedFile(const QString &stagedPath, qint64 attachmentId) = 0;
    // A staged file that no attachment takes.
    virtual void discardStagedFile(const QString &stagedPath) = 0;
    virtual bool writeAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnailData) = 0;
    // False, thumbnailData untouched, when the attachment has no thumbnail file.
    virtual bool readAttachmentThumbnail(qint64 attachmentId, QByteArray *thumbnailData) = 0;

    // Verifies the file of an attachment that its uploader has just moved to ChecksumVerificationOnServerSideInProgress
    // and settles the attachment's state; without a declared checksum the server's digest becomes the checksum.
    // A verification of the attachment that still runs hashes the file again instead. done runs once with the
    // outcome, never once context is destroyed; the verification itself goes on without its waiters.
    virtual void verifyChecksum(qint64 attachmentId, QObject *context, VerificationDone done) = 0;

    virtual UploadLimits uploadLimits() const = 0;
    virtual void setUploadLimits(const UploadLimits &limits) = 0;

signals:
    // An upload's progress, or a verification's, for the connections of the room's members.
    void uploadProgressForRoomMembers(qint64 roomId,
                                      const client_server_protocol::AttachmentUploadProgressEvent &event);

protected:
    explicit AttachmentFileStorage(QObject *parent);
};
