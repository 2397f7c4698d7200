#include "handshake_request.h"

#include "message_fields.h"

namespace client_server_protocol {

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
