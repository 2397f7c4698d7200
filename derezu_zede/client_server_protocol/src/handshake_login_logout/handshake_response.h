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
    // A refused handshake: versions 0, no redirect, no identifier, no types.
    HandshakeResponse(quint32 requestId, const ResponseError &error);

#define HandshakeResponse_FIELDS(F)                                                                                    \
    F(qint16, minProtocolVersionSupportedByServer, {}, Value)                                                          \
    F(qint16, maxProtocolVersionSupportedByServer, {}, Value)                                                          \
    /* Null when there is no redirect. */                                                                              \
    F(HostPort, redirectHostPort, {}, Text, Required, RedirectWire)                                                    \
    /* Older servers leave out the identifier and the type list. */                                                    \
    F(QByteArray, serverId, {}, Value, Optional(QByteArray()))                                                         \
    /* Ascending, without repeats. */                                                                                  \
    F(QList<NetworkMessageType>, networkMessageTypesSupportedByServer, {}, Value, Optional({}))
    TESMAR_RESPONSE_FIELDS(HandshakeResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(HandshakeResponse)

} // namespace client_server_protocol
