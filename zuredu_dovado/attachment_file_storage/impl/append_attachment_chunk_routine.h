#pragma once

#include "attachment_file_storage.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

namespace attachment_file_storage_impl {

class AttachmentFileStorageImpl;

// One uploaded chunk on its way to the attachment's file. It writes as much as the file accepts, goes on with
// the rest on the next green-timer tick, answers exactly once through its callback and then deletes itself; the
// chunk that completes the declared size starts the checksum verification.
class AppendAttachmentChunkRoutine : public QObject
{
    Q_OBJECT

public:
    AppendAttachmentChunkRoutine(AttachmentFileStorageImpl *storage,
                                 const client_server_protocol::AppendAttachmentChunkRequest &request, QObject *context,
                                 AttachmentFileStorage::AppendChunkDone done);
    ~AppendAttachmentChunkRoutine() override;

    qint64 attachmentId() const { return m_attachmentId; }
    // The bytes still to be written.
    qsizetype remainingChunkDataSize() const { return m_chunkData.size(); }
    bool isFinished() const { return m_isFinished; }

    void startAndDeleteLater();
    // Answers with the outcome and schedules the routine's deletion.
    void finish(const AppendAttachmentChunkError &error);

signals:
    // First thing in the destructor.
    void isAboutToBeDestroyed();

private:
    void appendChunk();
    void onChunkDataHasWrittenCompletely();

    AttachmentFileStorageImpl *m_storage;
    quint32 m_requestId;
    qint64 m_attachmentId;
    qint64 m_chunkOffset;
    QByteArray m_chunkData;
    QPointer<QObject> m_context;
    bool m_hasContext;
    AttachmentFileStorage::AppendChunkDone m_done;
    bool m_isFinished = false;
};

} // namespace attachment_file_storage_impl
