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
#define ServerHealthResponse_FIELDS(F)                                                                                 \
    F(ZureduDovadoHealth, zureduDovadoHealth, {})                                                                      \
    F(QString, zureduDovadoVersion, {})                                                                                \
    F(qint16, zureduDovadoMinProtocolVersion, {})                                                                      \
    F(qint16, zureduDovadoMaxProtocolVersion, {})                                                                      \
    /* Older servers leave out these three together; they then read as 0. */                                           \
    F(qint64, zureduDovadoUptimeInMillis, {})                                                                          \
    F(qint32, numberOfTcpConnections, {})                                                                              \
    F(qint32, numberOfUserSessions, {})
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(ServerHealthResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerHealthResponse)

} // namespace client_server_protocol
