#pragma once

#include "append_attachment_chunk_routine_queue.h"
#include "attachment_file_storage.h"

#include <QString>

class EngineEvent;

namespace attachment_file_storage_impl {

class AttachmentFilePool;
class AttachmentUploadProgressEventSender;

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
    bool copyAttachmentFile(qint64 attachmentId, QFile *source) override;
    bool writeAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnailData) override;
    bool readAttachmentThumbnail(qint64 attachmentId, QByteArray *thumbnailData) override;

    Engine *engine() const { return m_engine; }
    AttachmentFilePool *filePool() const { return m_filePool; }
    AttachmentUploadProgressEventSender *progressSender() const { return m_progressSender; }
    AppendAttachmentChunkRoutineQueue &routineQueue() { return m_routineQueue; }
    // Hashes the attachment's file and sets its final state (the attachment is in verification).
    void startChecksumVerification(qint64 attachmentId);
    // Verifies again the attachments that a previous run left in verification.
    void resumeInterruptedVerifications();

private:
    void onEngineEvent(const EngineEvent &event);

    Engine *m_engine;
    QString m_attachmentsDir;
    AttachmentFilePool *m_filePool;
    AttachmentUploadProgressEventSender *m_progressSender;
    // Destroyed before the Qt children: the routines it deletes still name the pool.
    AppendAttachmentChunkRoutineQueue m_routineQueue;
};

} // namespace attachment_file_storage_impl
