#include "attachment/append_attachment_chunk_request_handler.h"

#include "append_attachment_chunk_response.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "data_layer_exception.h"
#include "engine.h"
#include "zuredu_dovado.h"

#include <QDebug>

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
        // A full disk fails the write and, when the database shares it, the record of the failure too: the client
        // is told of the write all the same, and finds the attachment as the database still holds it.
        try {
            markUploadFailed();
        } catch (const DataLayerException &exception) {
            qCritical().noquote() << "The failed upload of attachmentId=" << m_request.attachmentId()
                                  << "could not be recorded:" << exception.what();
        }
    }
    finalize(new AppendAttachmentChunkResponse(response));
}

Response *AppendAttachmentChunkRequestHandler::failureResponse(const ResponseError &) const
{
    return new AppendAttachmentChunkResponse(m_request.requestId(), m_request.attachmentId(),
                                             AppendAttachmentChunkError::UnknownError);
}

void AppendAttachmentChunkRequestHandler::markUploadFailed()
{
    AttachmentEngine *attachmentEngine = m_server->engine()->attachmentEngine();
    const Attachment attachment = attachmentEngine->attachmentByAttachmentId(m_request.attachmentId());
    if (!attachment.isNull() && attachment.attachmentState() == AttachmentState::UploadFromClientToServerInProgress)
        attachmentEngine->updateAttachmentState(attachment.attachmentId(),
                                                AttachmentState::UploadFromClientToServerFailed);
}

} // namespace network_message_processor_impl
