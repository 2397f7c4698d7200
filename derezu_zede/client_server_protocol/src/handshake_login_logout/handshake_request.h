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
#define HandshakeRequest_FIELDS(F)                                                                                     \
    /* Older clients send only the version, or no type list. */                                                        \
    F(qint32, clientProtocolVersion, {}, Value)                                                                        \
    F(HostPort, zureduDovadoHostPort, {}, Text, Optional(HostPort(QString(), 0)))                                      \
    /* Ascending, without repeats. */                                                                                  \
    F(QList<NetworkMessageType>, networkMessageTypesSupportedByClient, {}, Value, Optional({}))
    TESMAR_REQUEST_FIELDS(HandshakeRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(HandshakeRequest)
TESMAR_ERROR_RESPONSE(HandshakeRequest, HandshakeResponse)

} // namespace client_server_protocol
