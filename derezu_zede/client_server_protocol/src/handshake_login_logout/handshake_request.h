#pragma once

#include "host_port.h"
#include "network_message_class.h"
#include "request.h"

#include <QList>

namespace client_server_protocol {

// The first message of a client's connection: the protocol version it speaks, the address it reached the server
// by and the message types it understands (0x7F00 among them allows compressed messages on the connection).
class HandshakeRequest : public Request
{
public:
    HandshakeRequest(); // the null request: version 0, null address, no types
    HandshakeRequest(quint32 requestId, qint32 clientProtocolVersion, const HostPort &zureduDovadoHostPort,
                     const QList<NetworkMessageType> &networkMessageTypesSupportedByClient);

    qint32 clientProtocolVersion() const { return m_clientProtocolVersion; }
    const HostPort &zureduDovadoHostPort() const { return m_zureduDovadoHostPort; }
    // Ascending, without repeats.
    const QList<NetworkMessageType> &networkMessageTypesSupportedByClient() const
    {
        return m_networkMessageTypesSupportedByClient;
    }

    static HandshakeRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint32 m_clientProtocolVersion = 0;
    HostPort m_zureduDovadoHostPort;
    QList<NetworkMessageType> m_networkMessageTypesSupportedByClient;
};

TESMAR_NETWORK_MESSAGE_CLASS(HandshakeRequest)

} // namespace client_server_protocol
