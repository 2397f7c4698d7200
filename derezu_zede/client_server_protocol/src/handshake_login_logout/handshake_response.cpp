#include "handshake_response.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The redirect travels as host and port; only a usable address (a host that is not blank, a port other than 0)
// is a redirect, anything else reads as none.
struct RedirectWire : MessageWire<HostPort> {
    static HostPort read(ArgReader &reader)
    {
        const HostPort hostPort = MessageWire<HostPort>::read(reader);
        return hostPort.isValid() ? hostPort : HostPort();
    }
};

} // namespace

HandshakeResponse::HandshakeResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::HandshakeResponse, requestId, error)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(HandshakeResponse)

} // namespace client_server_protocol
