#pragma once

#include "request_handler.h"

#include "append_attachment_chunk_request.h"

namespace client_server_protocol {
class AppendAttachmentChunkResponse;
}

namespace network_message_processor_impl {

// One chunk of an upload in progress, handed to the attachment file storage behind the earlier chunks of the
// attachment and answered with its outcome; a failed chunk fails the upload, which the client then restarts.
class AppendAttachmentChunkRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AppendAttachmentChunkRequest;

    explicit AppendAttachmentChunkRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    void startAndDeleteLater() override;

protected:
    // The chunk's outcome tells the failure: an unknown error, which never reads as a stored chunk.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    void onChunkDone(const client_server_protocol::AppendAttachmentChunkResponse &response);
    // An upload still open after a failed chunk is failed; the data layer's exception when it cannot be stored.
    void markUploadFailed();

    RequestType m_request;
};

} // namespace network_message_processor_impl
