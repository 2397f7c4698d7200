#pragma once

// The handlers with which a client compares its copy of the rooms' messages with the server's: the checksum of
// every room of the requester, and the id-to-last-modified entries of an id range of one room.

#include "request_handler.h"

#include "text_message_id_to_last_modified_request.h"
#include "text_message_summary_checksums_request.h"

namespace network_message_processor_impl {

// Per room of the requester the checksum of its pages; a room without messages has the digest of no data.
class TextMessageSummaryChecksumsRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::TextMessageSummaryChecksumsRequest;

    explicit TextMessageSummaryChecksumsRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

// The entries of the range, for a member of the room; others get none.
class TextMessageIdToLastModifiedRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::TextMessageIdToLastModifiedRequest;

    explicit TextMessageIdToLastModifiedRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
