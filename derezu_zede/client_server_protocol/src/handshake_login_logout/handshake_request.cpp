#include "handshake_request.h"

#include "message_fields.h"

namespace client_server_protocol {

HandshakeRequest::HandshakeRequest()
    : Request(NetworkMessageType::HandshakeRequest)
{
}

HandshakeRequest::HandshakeRequest(quint32 requestId, qint32 clientProtocolVersion,
                                   const HostPort &zureduDovadoHostPort,
                                   const QList<NetworkMessageType> &networkMessageTypesSupportedByClient)
    : Request(NetworkMessageType::HandshakeRequest, requestId)
    , m_clientProtocolVersion(clientProtocolVersion)
    , m_zureduDovadoHostPort(zureduDovadoHostPort)
    , m_networkMessageTypesSupportedByClient(networkMessageTypesSupportedByClient)
{
}

auto HandshakeRequest::wireFields()
{
    // Older clients send only the version, or no type list.
    return messageFields(
        MessageForm{.logReaderError = true},
        field<"m_clientProtocolVersion">(&HandshakeRequest::m_clientProtocolVersion),
        whenPresent(field<"m_zureduDovadoHostPort.toString()">(&HandshakeRequest::m_zureduDovadoHostPort)
                        .orElse(HostPort(QString(), 0))),
        whenPresent(
            field<"m_networkMessageTypesSupportedByClient">(&HandshakeRequest::m_networkMessageTypesSupportedByClient)
                .orElse({})));
}

TESMAR_MESSAGE_CODEC(HandshakeRequest)

} // namespace client_server_protocol
