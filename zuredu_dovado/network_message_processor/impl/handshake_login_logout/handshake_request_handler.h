#pragma once

#include "request_handler.h"

#include "handshake_request.h"

namespace network_message_processor_impl {

// The first request of a connection: stores the client's protocol version on the connection and tells the client
// the versions, identity and message types of the server. A client that speaks another version is answered with
// an error and its connection is closed once the answer is on its way.
class HandshakeRequestHandler : public RequestHandler
{
    Q_OBJECT

public:
    using RequestType = client_server_protocol::HandshakeRequest;

    static constexpr qint16 kMinProtocolVersion = 21;
    static constexpr qint16 kMaxProtocolVersion = 21;

    explicit HandshakeRequestHandler(const RequestType &request);

    void startAndDeleteLater() override;

protected:
    client_server_protocol::Response *handle() override;

private:
    bool isVersionSupported() const;

    RequestType m_request;
};

} // namespace network_message_processor_impl
