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

auto HandshakeResponse::wireFields()
{
    return messageFields(
        field<"m_minProtocolVersionSupportedByServer">(&HandshakeResponse::m_minProtocolVersionSupportedByServer),
        field<"m_maxProtocolVersionSupportedByServer">(&HandshakeResponse::m_maxProtocolVersionSupportedByServer),
        field<"m_redirectHostPort.toString()", RedirectWire>(&HandshakeResponse::m_redirectHostPort),
        whenPresent(field<"m_serverId">(&HandshakeResponse::m_serverId).orElse(QByteArray())),
        whenPresent(
            field<"m_networkMessageTypesSupportedByServer">(&HandshakeResponse::m_networkMessageTypesSupportedByServer)
                .orElse({})));
}

TESMAR_MESSAGE_CODEC(HandshakeResponse)

} // namespace client_server_protocol
