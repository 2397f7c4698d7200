#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// A round-trip probe inside the encrypted UDP datagrams of a session; the datagram processor answers it at once.
class UdpPingRequest : public Request
{
#define UdpPingRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(UdpPingRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UdpPingRequest)
TESMAR_ERROR_RESPONSE(UdpPingRequest, UdpPingResponse)

// The answer to a UDP ping, sent back over UDP; an error only when the request was refused.
class UdpPingResponse : public Response
{
#define UdpPingResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(UdpPingResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UdpPingResponse)

} // namespace client_server_protocol
