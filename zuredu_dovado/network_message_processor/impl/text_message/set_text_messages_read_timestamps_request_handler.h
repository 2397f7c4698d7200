#pragma once

#include "request_handler.h"

#include "set_text_messages_read_timestamps_request.h"

namespace network_message_processor_impl {

// The requester's read times of messages: one given time per id, or now for every id when none is given. Ids of
// messages the requester may not see get no mark and make the answer an error that names them.
class SetTextMessagesReadTimestampsRequestHandler : public RequestHandler
{
public:
    using RequestType = client_server_protocol::SetTextMessagesReadTimestampsRequest;

    explicit SetTextMessagesReadTimestampsRequestHandler(const RequestType &request)
        : m_request(request)
    {
    }

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
