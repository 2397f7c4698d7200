#pragma once

#include "request_handler.h"

#include "text_message.h"
#include "update_text_message_request.h"

namespace network_message_processor_impl {

// Rewrites a message's type, markup, text and the properties its author chooses; the read marks become the
// editor's and the reactions stay.
class UpdateTextMessageRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::UpdateTextMessageRequest;

    explicit UpdateTextMessageRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    TextMessage editedTextMessage(TextMessage textMessage, const TextMessageProperties &sent) const;

    RequestType m_request;
};

} // namespace network_message_processor_impl
