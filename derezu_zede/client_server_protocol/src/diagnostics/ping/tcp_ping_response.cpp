/*
 * Implements the TCP ping answer, including the constructor that builds one for a refused request.
 */
#include "tcp_ping_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TcpPingResponse::TcpPingResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::TcpPingResponse, requestId, error)
{
}

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TcpPingResponse, WithoutErrorSlot())

} // namespace client_server_protocol
