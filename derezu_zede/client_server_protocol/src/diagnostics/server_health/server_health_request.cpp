/*
 * Builds and encodes a request that has no fields of its own, so the field list it gives the codec
 * is empty.
 */
#include "server_health_request.h"

#include "message_fields.h"

namespace client_server_protocol {

ServerHealthRequest::ServerHealthRequest()
    : Request(NetworkMessageType::ServerHealthRequest)
{
}

ServerHealthRequest::ServerHealthRequest(quint32 requestId)
    : Request(NetworkMessageType::ServerHealthRequest, requestId)
{
}

auto ServerHealthRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(ServerHealthRequest)

} // namespace client_server_protocol
