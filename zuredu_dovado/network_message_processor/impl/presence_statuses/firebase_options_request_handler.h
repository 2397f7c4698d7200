#pragma once

#include "request_handler.h"

#include "firebase_options_request.h"

namespace network_message_processor_impl {

// The Firebase project an Android client registers with: the operator's own when the server uses custom Android
// push options, otherwise three empty strings (the client's built-in project).
class FirebaseOptionsRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::FirebaseOptionsRequest;
    explicit FirebaseOptionsRequestHandler(const RequestType &request);

protected:
    client_server_protocol::Response *handle() override;

private:
    RequestType m_request;
};

} // namespace network_message_processor_impl
