#pragma once

#include "network_message_class.h"
#include "response.h"
#include "zuredu_dovado_health.h"

#include <QString>

namespace client_server_protocol {

// The latest health sample of the server with its version, protocol range, uptime and connection and session
// counts. No error slot on the wire; a received answer must carry a readable, non-null sample.
class ServerHealthResponse : public Response
{
public:
    ServerHealthResponse(); // the null response
    ServerHealthResponse(quint32 requestId, const ZureduDovadoHealth &zureduDovadoHealth,
                         const QString &zureduDovadoVersion, qint16 zureduDovadoMinProtocolVersion,
                         qint16 zureduDovadoMaxProtocolVersion, qint64 zureduDovadoUptimeInMillis,
                         qint32 numberOfTcpConnections, qint32 numberOfUserSessions);

    const ZureduDovadoHealth &zureduDovadoHealth() const { return m_zureduDovadoHealth; }
    const QString &zureduDovadoVersion() const { return m_zureduDovadoVersion; }
    qint16 zureduDovadoMinProtocolVersion() const { return m_zureduDovadoMinProtocolVersion; }
    qint16 zureduDovadoMaxProtocolVersion() const { return m_zureduDovadoMaxProtocolVersion; }
    qint64 zureduDovadoUptimeInMillis() const { return m_zureduDovadoUptimeInMillis; }
    qint32 numberOfTcpConnections() const { return m_numberOfTcpConnections; }
    qint32 numberOfUserSessions() const { return m_numberOfUserSessions; }

    static ServerHealthResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    ZureduDovadoHealth m_zureduDovadoHealth;
    QString m_zureduDovadoVersion;
    qint16 m_zureduDovadoMinProtocolVersion = 0;
    qint16 m_zureduDovadoMaxProtocolVersion = 0;
    // Older servers leave out these three together; they then read as 0.
    qint64 m_zureduDovadoUptimeInMillis = 0;
    qint32 m_numberOfTcpConnections = 0;
    qint32 m_numberOfUserSessions = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerHealthResponse)

} // namespace client_server_protocol
