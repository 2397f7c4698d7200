#pragma once

#include "request_handler.h"

#include "logout_request.h"

namespace network_message_processor_impl {

// Ends the requester's user session; its connections stay open and must log in again to do anything more.
class LogoutRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::LogoutRequest;

    explicit LogoutRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
