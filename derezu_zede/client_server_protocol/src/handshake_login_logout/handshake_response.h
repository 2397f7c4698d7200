#pragma once

#include "host_port.h"
#include "network_message_class.h"
#include "response.h"

#include <QByteArray>
#include <QList>

namespace client_server_protocol {

// The server's side of the handshake: the protocol versions it speaks, where the client should go instead (never
// set by this server), its identifier and the message types it knows.
class HandshakeResponse : public Response
{
public:
    HandshakeResponse(); // the null response
    // A refused handshake: versions 0, no redirect, no identifier, no types.
    HandshakeResponse(quint32 requestId, const ResponseError &error);
    HandshakeResponse(quint32 requestId, const ResponseError &error, qint16 minProtocolVersionSupportedByServer,
                      qint16 maxProtocolVersionSupportedByServer, const HostPort &redirectHostPort,
                      const QByteArray &serverId,
                      const QList<NetworkMessageType> &networkMessageTypesSupportedByServer);

    qint16 minProtocolVersionSupportedByServer() const { return m_minProtocolVersionSupportedByServer; }
    qint16 maxProtocolVersionSupportedByServer() const { return m_maxProtocolVersionSupportedByServer; }
    // Null when there is no redirect.
    const HostPort &redirectHostPort() const { return m_redirectHostPort; }
    const QByteArray &serverId() const { return m_serverId; }
    // Ascending, without repeats.
    const QList<NetworkMessageType> &networkMessageTypesSupportedByServer() const
    {
        return m_networkMessageTypesSupportedByServer;
    }

    static HandshakeResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint16 m_minProtocolVersionSupportedByServer = 0;
    qint16 m_maxProtocolVersionSupportedByServer = 0;
    HostPort m_redirectHostPort;
    QByteArray m_serverId;
    QList<NetworkMessageType> m_networkMessageTypesSupportedByServer;
};

TESMAR_NETWORK_MESSAGE_CLASS(HandshakeResponse)

} // namespace client_server_protocol
