#pragma once

#include "request_handler.h"

#include "delete_text_message_request.h"

namespace network_message_processor_impl {

// Deletes a message with its discussion and its attachments.
class DeleteTextMessageRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::DeleteTextMessageRequest;

    explicit DeleteTextMessageRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
