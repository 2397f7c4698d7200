#pragma once

#include "request_handler.h"

#include "init_connection_request.h"

namespace network_message_processor_impl {

// Joins the connection to a live user session, so that a client that lost its connection goes on without a new
// login. Refused on a connection that already serves a live session.
class InitConnectionRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::InitConnectionRequest;

    explicit InitConnectionRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
