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
    F(ZureduDovadoHealth, zureduDovadoHealth, {}, Value, Required, PackedHealthWire)                                   \
    F(QString, zureduDovadoVersion, {}, Value)                                                                         \
    F(qint16, zureduDovadoMinProtocolVersion, {}, Value)                                                               \
    F(qint16, zureduDovadoMaxProtocolVersion, {}, Value)                                                               \
    /* Older servers leave out these three together; they then read as 0, and a partial block is ignored. */           \
    F(qint64, zureduDovadoUptimeInMillis, {}, Value, OptionalWithNext(0))                                              \
    F(qint32, numberOfTcpConnections, {}, Value, OptionalWithNext(0))                                                  \
    F(qint32, numberOfUserSessions, {}, Value, Optional(0))
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(ServerHealthResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerHealthResponse)

} // namespace client_server_protocol
