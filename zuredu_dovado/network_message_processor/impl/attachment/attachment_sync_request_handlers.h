#pragma once

// The handlers with which a client compares its copy of the rooms' attachment records with the server's: the
// checksum of every room of the requester, the pages of one room, the id-to-last-modified entries of an id range,
// and the records by id.

#include "request_handler.h"

#include "attachment_id_to_last_modified_request.h"
#include "attachment_pages_request.h"
#include "attachment_summary_checksums_request.h"
#include "attachments_request.h"

namespace network_message_processor_impl {

// Per room of the requester the checksum of its attachment pages; a room without attachments has the digest of
// no data.
class AttachmentSummaryChecksumsRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentSummaryChecksumsRequest;

    explicit AttachmentSummaryChecksumsRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The pages of one room; its row lets only a member ask.
class AttachmentPagesRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentPagesRequest;

    explicit AttachmentPagesRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The entries of the range, for a member of the room; others get none.
class AttachmentIdToLastModifiedRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentIdToLastModifiedRequest;

    explicit AttachmentIdToLastModifiedRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The existing attachments among the ids, ascending; unknown ids are left out.
class AttachmentsRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::AttachmentsRequest;

    explicit AttachmentsRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

    // The part of the request that is answered: of more than AttachmentHandlerUtil::MaxIdCount ids, the lowest so
    // many. The row's rule judges this part, so that a refusal looks up no more ids than an answer would.
    static RequestType answeredPart(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
