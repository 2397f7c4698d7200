/*
 * Moves one chunk from memory into the attachment's file and brings the upload to its end. Each
 * attempt looks the attachment up afresh, checks its state and the space the chunk needs, and
 * hands the remaining bytes to the AttachmentFile from the pool. A partial write drops the written
 * bytes, advances the offset and tries again from a timer. The outcomes, database failures
 * included, end in finish(), whose deleteLater() leads to the destructor signal on which the queue
 * starts the next chunk.
 */
#include "append_attachment_chunk_routine.h"

#include "attachment_engine.h"
#include "attachment_file.h"
#include "attachment_file_pool.h"
#include "attachment_file_storage_impl.h"
#include "attachment_upload_progress_event_sender.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "engine.h"
#include "engine_text.h"
#include "failure_answerer.h"
#include "green_timer.h"
#include "unfinished_upload_tracker.h"

#include <QDebug>

namespace attachment_file_storage_impl {

using client_server_protocol::AppendAttachmentChunkRequest;
using client_server_protocol::AppendAttachmentChunkResponse;

// m_hasContext is kept beside the QPointer because a null pointer alone cannot tell "no context
// was given" from "the context is gone". finish() answers in the first case and stays silent in
// the second.
AppendAttachmentChunkRoutine::AppendAttachmentChunkRoutine(AttachmentFileStorageImpl *storage,
                                                           const AppendAttachmentChunkRequest &request,
                                                           QObject *context,
                                                           AttachmentFileStorage::AppendChunkDone done)
    : m_storage(storage)
    , m_requestId(request.requestId())
    , m_attachmentId(request.attachmentId())
    , m_chunkOffset(request.chunkOffset())
    , m_chunkData(request.chunkData())
    , m_context(context)
    , m_hasContext(context != nullptr)
    , m_done(std::move(done))
{
}

AppendAttachmentChunkRoutine::~AppendAttachmentChunkRoutine()
{
    // The queue takes the routine off its list on this signal and starts the next one of the
    // attachment.
    emit isAboutToBeDestroyed();
}

void AppendAttachmentChunkRoutine::startAndDeleteLater()
{
    try {
        appendChunk();
    } catch (const DataLayerException &exception) {
        // The chunk's request gets its failure answer, and the routine ends, so that the chunks queued behind it for
        // the same attachment are served.
        if (m_hasContext && m_context && FailureAnswerer::answerFor(m_context, exception)) {
            // The context has its answer already; without the callback, finish() only marks the
            // routine and schedules its deletion.
            m_done = nullptr;
        } else {
            CommitGate::rollBack();
            qCritical().noquote() << "The database failed while a chunk of attachment" << m_attachmentId
                                  << "was appended; its writes are rolled back:" << exception.toString();
        }
        finish(AppendAttachmentChunkError::FileWriteError);
    }
}

void AppendAttachmentChunkRoutine::appendChunk()
{
    AttachmentEngine *attachments = m_storage->engine()->attachmentEngine();
    const Attachment attachment = attachments->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull()) {
        qDebug() << "The attachment was deleted during the upload process";
        finish(AppendAttachmentChunkError::AttachmentNotFoundByAttachmentIdError);
        return;
    }
    // Accepted while the upload was open; chunks queued before it closed (its last chunk came, or one failed) must
    // not write into a file that is verified now, or that its client starts over.
    if (attachment.attachmentState() != AttachmentState::UploadFromClientToServerInProgress) {
        finish(AppendAttachmentChunkError::WrongAttachmentStateError);
        return;
    }
    UnfinishedUploadTracker *uploads = m_storage->uploads();
    // The sum is the file size this chunk leads to, and it stays the same over partial writes: 500
    // bytes at offset 1000 ask for 1500, and after 200 are written, 300 bytes at 1200 still ask
    // for 1500.
    if (!uploads->mayHold(attachment, m_chunkOffset + m_chunkData.size())) {
        finish(AppendAttachmentChunkError::FileWriteError);
        return;
    }
    AttachmentFile *file = m_storage->filePool()->attachmentFile(m_attachmentId);
    qint64 written = 0;
    const AppendAttachmentChunkError error =
        file->writeAttachmentChunk(m_chunkOffset, m_chunkData, attachment.fileSize(), &written);
    // Both reports come before the error is looked at, since a refused chunk may already have cut
    // the file back to its offset.
    m_storage->onFileChanged(m_attachmentId);
    uploads->onFileWritten(m_attachmentId, file->size());
    if (error.value() != AppendAttachmentChunkError::NoError) {
        finish(error);
        return;
    }
    // An empty chunk also counts as complete here, with 0 of 0 bytes written. The offset must
    // advance before the completion step, which compares it with the declared size. finish() comes
    // last, so that a database failure in that step is answered as a failure and not after a
    // success.
    if (written == m_chunkData.size()) {
        m_chunkData.clear();
        m_chunkOffset += written;
        onChunkDataHasWrittenCompletely();
        finish(AppendAttachmentChunkError::NoError);
        return;
    }
    if (written > m_chunkData.size()) {
        qCritical() << "actuallyWritten > m_chunkData.length()";
        finish(AppendAttachmentChunkError::FileWriteError);
        return;
    }
    // Between 0 and size - 1 bytes were written at this point, so data is left for another
    // attempt.
    m_chunkData.remove(0, written);
    m_chunkOffset += written;
    // The file took part of the chunk: the rest follows on the next tick, after other work had its turn.
    auto *timer = new GreenTimer(this);
    timer->setInterval(0);
    timer->setSingleShot(true);
    // The retry enters through startAndDeleteLater() and so repeats the lookup and the state
    // check: an attachment deleted between two ticks ends the routine. As a child of the routine,
    // the timer cannot fire after its destruction.
    connect(timer, &GreenTimer::timeout, this, &AppendAttachmentChunkRoutine::startAndDeleteLater);
    connect(timer, &GreenTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
}

// The callback is dropped after its use, so a repeated call would answer nothing.
void AppendAttachmentChunkRoutine::finish(const AppendAttachmentChunkError &error)
{
    m_isFinished = true;
    if (m_done && (!m_hasContext || m_context))
        m_done(AppendAttachmentChunkResponse(m_requestId, m_attachmentId, error));
    m_done = nullptr;
    deleteLater();
}

void AppendAttachmentChunkRoutine::onChunkDataHasWrittenCompletely()
{
    AttachmentEngine *attachments = m_storage->engine()->attachmentEngine();
    const Attachment attachment = attachments->attachmentByAttachmentId(m_attachmentId);
    if (attachment.isNull()) {
        qCritical() << EngineText::attachmentNotFound(m_attachmentId);
        return;
    }
    m_storage->progressSender()->onAttachmentChunkAppended(m_attachmentId, m_chunkOffset);
    // A chunk of 400 bytes at offset 600 ends at 1000 and completes a declared size of 1000. The
    // state is changed before the verification starts, because the checksum calculator abandons an
    // attachment in any other state; the change also makes chunks still queued end with
    // WrongAttachmentStateError.
    if (m_chunkOffset == attachment.fileSize()) {
        attachments->updateAttachmentState(m_attachmentId, AttachmentState::ChecksumVerificationOnServerSideInProgress);
        m_storage->verifyChecksum(m_attachmentId, nullptr, {});
    }
}

} // namespace attachment_file_storage_impl
