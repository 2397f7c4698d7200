/*
 * Spells out the TCP ping request's wire fields by hand.
 */
#include "tcp_ping_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto TcpPingRequest::wireFields()
{
    // A list that ends after the timestamp still decodes, with the previous round-trip time as -1.
    return messageFields(
        field<"m_clientTimestampUtcInMillis">(&TcpPingRequest::m_clientTimestampUtcInMillis),
        whenPresent(
            field<"m_previousRoundTripTimeInMillis">(&TcpPingRequest::m_previousRoundTripTimeInMillis).orElse(-1)));
}

TESMAR_MESSAGE_CODEC(TcpPingRequest)

} // namespace client_server_protocol
