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
    // The answer to a message the client cannot write as sent, with its warning.
    client_server_protocol::Response *refuse(const QString &errorText) const;

    RequestType m_request;
};

} // namespace network_message_processor_impl
