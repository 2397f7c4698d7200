#include "tcp_ping_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TcpPingResponse::TcpPingResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::TcpPingResponse, requestId, error)
{
}

auto TcpPingResponse::wireFields()
{
    return messageFields(
        WithoutErrorSlot(), field<"m_clientTimestampUtcInMillis">(&TcpPingResponse::m_clientTimestampUtcInMillis),
        whenPresent(field<"m_serverTimestampUtcInMillis">(&TcpPingResponse::m_serverTimestampUtcInMillis).orElse(0)));
}

TESMAR_MESSAGE_CODEC(TcpPingResponse)

} // namespace client_server_protocol
