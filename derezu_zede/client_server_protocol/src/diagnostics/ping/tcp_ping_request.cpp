#include "tcp_ping_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TcpPingRequest::TcpPingRequest()
    : Request(NetworkMessageType::TcpPingRequest)
{
}

TcpPingRequest::TcpPingRequest(quint32 requestId, qint64 clientTimestampUtcInMillis,
                               qint16 previousRoundTripTimeInMillis)
    : Request(NetworkMessageType::TcpPingRequest, requestId)
    , m_clientTimestampUtcInMillis(clientTimestampUtcInMillis)
    , m_previousRoundTripTimeInMillis(previousRoundTripTimeInMillis)
{
}

auto TcpPingRequest::wireFields()
{
    return messageFields(
        field<"m_clientTimestampUtcInMillis">(&TcpPingRequest::m_clientTimestampUtcInMillis),
        whenPresent(
            field<"m_previousRoundTripTimeInMillis">(&TcpPingRequest::m_previousRoundTripTimeInMillis).orElse(-1)));
}

TESMAR_MESSAGE_CODEC(TcpPingRequest)

} // namespace client_server_protocol
