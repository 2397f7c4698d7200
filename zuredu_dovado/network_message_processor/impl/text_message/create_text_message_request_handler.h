#pragma once

#include "request_handler.h"

#include "create_text_message_request.h"

namespace network_message_processor_impl {

// Writes a new message into a room, top-level or into the discussion of a top-level message of that room.
class CreateTextMessageRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::CreateTextMessageRequest;

    explicit CreateTextMessageRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    // The refusal text of a parent that the message cannot hang under; empty for a top-level message and for a
    // parent that fits.
    QString checkParent() const;

    RequestType m_request;
};

} // namespace network_message_processor_impl
