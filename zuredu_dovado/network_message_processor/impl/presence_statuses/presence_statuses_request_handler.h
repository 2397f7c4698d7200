#pragma once

#include "request_handler.h"

#include "presence_statuses_request.h"

namespace network_message_processor_impl {

// The final presence statuses of the users the requester may see: its room mates and itself, or everybody for
// an administrator; of those, the ones named, or all when none are named. Other ids are left out without a word.
class PresenceStatusesRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::PresenceStatusesRequest;
    explicit PresenceStatusesRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
