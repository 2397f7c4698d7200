#include "attachment/append_attachment_chunk_request_handler.h"

#include "append_attachment_chunk_response.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "engine.h"
#include "zuredu_dovado.h"

using namespace client_server_protocol;

namespace network_message_processor_impl {

void AppendAttachmentChunkRequestHandler::startAndDeleteLater()
{
    const Attachment attachment =
        m_server->engine()->attachmentEngine()->attachmentByAttachmentId(m_request.attachmentId());
    if (attachment.isNull()) {
        finalize(new AppendAttachmentChunkResponse(m_request.requestId(), m_request.attachmentId(),
                                                   AppendAttachmentChunkError::AttachmentNotFoundByAttachmentIdError));
        return;
    }
    if (attachment.attachmentState() != AttachmentState::UploadFromClientToServerInProgress) {
        finalize(new AppendAttachmentChunkResponse(m_request.requestId(), m_request.attachmentId(),
                                                   AppendAttachmentChunkError::WrongAttachmentStateError));
        return;
    }
    // The storage answers this chunk alone, once, through this handler: outcomes of other requests, even under
    // the same request id from another connection, never reach it.
    m_server->attachmentFileStorage()->appendAttachmentChunk(
        m_request, this, [this](const AppendAttachmentChunkResponse &response) { onChunkDone(response); });
}

void AppendAttachmentChunkRequestHandler::onChunkDone(const AppendAttachmentChunkResponse &response)
{
    if (response.chunkError() != AppendAttachmentChunkError::NoError) {
        AttachmentEngine *attachmentEngine = m_server->engine()->attachmentEngine();
        const Attachment attachment = attachmentEngine->attachmentByAttachmentId(m_request.attachmentId());
        if (!attachment.isNull()
            && attachment.attachmentState() == AttachmentState::UploadFromClientToServerInProgress) {
            attachmentEngine->updateAttachmentState(attachment.attachmentId(),
                                                    AttachmentState::UploadFromClientToServerFailed);
        }
    }
    finalize(new AppendAttachmentChunkResponse(response));
}

} // namespace network_message_processor_impl
