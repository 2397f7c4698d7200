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
class QFile;

// The content of attachments on disk: one file per attachment, named from the SHA-1 digest of its id in a
// two-level tree under the attachments directory, and an optional thumbnail beside it. An attachment's file
// holds exactly the bytes uploaded so far, so its size tells a client where to resume; everything else about the
// attachment lives in the database.
//
// The server holds one storage. It follows the engine: the files of deleted attachments go, a finished upload is
// hashed and compared with the checksum the client declared, and attachments left in verification by a previous
// run are verified again on the first event-loop turn after creation. Main thread only.
class AttachmentFileStorage : public QObject
{
    Q_OBJECT

public:
    using AppendChunkDone = std::function<void(const client_server_protocol::AppendAttachmentChunkResponse &response)>;

    // attachmentsDir must be absolute for anything to be written.
    static AttachmentFileStorage *create(Engine *engine, const QString &attachmentsDir, QObject *parent);

    // The path of the attachment's file (no file-system access).
    virtual QString attachmentFilePath(qint64 attachmentId) const = 0;
    // Removes the file, its thumbnail and the directories they leave empty. True when nothing is left.
    virtual bool removeAttachmentFile(qint64 attachmentId) = 0;
    // Writes one uploaded chunk after those of the same attachment that came before it. done runs exactly once
    // with the chunk's outcome, possibly before this returns, and never once context is destroyed. When more than
    // 128 MiB of chunk data wait already, this chunk alone is refused with FileWriteError. The caller has checked
    // that the attachment exists and is being uploaded.
    virtual void appendAttachmentChunk(const client_server_protocol::AppendAttachmentChunkRequest &request,
                                       QObject *context, AppendChunkDone done) = 0;
    // The bytes at the offset, fewer at the end of the file; "Cannot read attachment chunk" when the file cannot
    // be read.
    virtual client_server_protocol::AttachmentChunkResponse
    readAttachmentChunk(const client_server_protocol::AttachmentChunkRequest &request) = 0;
    // Replaces the whole file.
    virtual bool writeAttachmentFile(qint64 attachmentId, const QByteArray &data) = 0;
    // Copies the source to the attachment's path; false when the source is missing or the target exists.
    virtual bool copyAttachmentFile(qint64 attachmentId, QFile *source) = 0;
    virtual bool writeAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnailData) = 0;
    // False, thumbnailData untouched, when the attachment has no thumbnail file.
    virtual bool readAttachmentThumbnail(qint64 attachmentId, QByteArray *thumbnailData) = 0;

signals:
    // An upload's progress, or a verification's, for the connections of the room's members.
    void uploadProgressForRoomMembers(qint64 roomId,
                                      const client_server_protocol::AttachmentUploadProgressEvent &event);

protected:
    explicit AttachmentFileStorage(QObject *parent);
};
