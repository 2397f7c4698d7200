#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// A round-trip probe over TCP, allowed before login; it also reports the client's previous round-trip time, which
// the server keeps for the session's ping score.
class TcpPingRequest : public Request
{
#define TcpPingRequest_FIELDS(F)                                                                                       \
    F(qint64, clientTimestampUtcInMillis, {}, Value)                                                                   \
    /* older clients leave it out: no time to record */                                                                \
    F(qint16, previousRoundTripTimeInMillis, {-1}, Value, Optional(-1))
    TESMAR_REQUEST_FIELDS(TcpPingRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TcpPingRequest)
TESMAR_ERROR_RESPONSE(TcpPingRequest, TcpPingResponse)

} // namespace client_server_protocol
