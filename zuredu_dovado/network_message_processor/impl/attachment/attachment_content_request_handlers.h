#pragma once

// The handlers of an attachment's stored content other than the upload of chunks: the checksum the client
// declares, how much of the file the server holds, the download of chunks and the thumbnail.

#include "request_handler.h"

#include "attachment_chunk_request.h"
#include "attachment_file_info_request.h"
#include "attachment_thumbnail_request.h"
#include "set_attachment_file_checksum_request.h"
#include "set_attachment_thumbnail_request.h"

namespace network_message_processor_impl {

// Sets the checksum, once, and with it opens the upload.
class SetAttachmentFileChecksumRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::SetAttachmentFileChecksumRequest;

    explicit SetAttachmentFileChecksumRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// Whether the file exists and how many bytes it holds, for a member of the attachment's room: where an upload
// resumes. Others are told of no file.
class AttachmentFileInfoRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentFileInfoRequest;

    explicit AttachmentFileInfoRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The bytes at the offset, at most MaxDownloadChunkLength of them.
class AttachmentChunkRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentChunkRequest;

    explicit AttachmentChunkRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;
    // The failure repeats the request's attachment and offset, as every answer does.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    RequestType m_request;
};

// Stores the thumbnail (its row: for whoever may upload the attachment) and marks the record as having one.
class SetAttachmentThumbnailRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::SetAttachmentThumbnailRequest;

    explicit SetAttachmentThumbnailRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

class AttachmentThumbnailRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentThumbnailRequest;

    explicit AttachmentThumbnailRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;
    // The failure repeats the request's attachment, as every answer does.
    client_server_protocol::Response *failureResponse(
        const client_server_protocol::ResponseError &failure) const override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
