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

HandshakeResponse::HandshakeResponse()
    : Response(NetworkMessageType::HandshakeResponse)
{
}

HandshakeResponse::HandshakeResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::HandshakeResponse, requestId, error)
{
}

HandshakeResponse::HandshakeResponse(quint32 requestId, const ResponseError &error,
                                     qint16 minProtocolVersionSupportedByServer,
                                     qint16 maxProtocolVersionSupportedByServer, const HostPort &redirectHostPort,
                                     const QByteArray &serverId,
                                     const QList<NetworkMessageType> &networkMessageTypesSupportedByServer)
    : Response(NetworkMessageType::HandshakeResponse, requestId, error)
    , m_minProtocolVersionSupportedByServer(minProtocolVersionSupportedByServer)
    , m_maxProtocolVersionSupportedByServer(maxProtocolVersionSupportedByServer)
    , m_redirectHostPort(redirectHostPort)
    , m_serverId(serverId)
    , m_networkMessageTypesSupportedByServer(networkMessageTypesSupportedByServer)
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
