#include "udp_ping_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UdpPingRequest::UdpPingRequest()
    : Request(NetworkMessageType::UdpPingRequest)
{
}

UdpPingRequest::UdpPingRequest(quint32 requestId)
    : Request(NetworkMessageType::UdpPingRequest, requestId)
{
}

auto UdpPingRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UdpPingRequest)

UdpPingResponse::UdpPingResponse()
    : Response(NetworkMessageType::UdpPingResponse)
{
}

UdpPingResponse::UdpPingResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::UdpPingResponse, requestId, error)
{
}

auto UdpPingResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UdpPingResponse)

} // namespace client_server_protocol
