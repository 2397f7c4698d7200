#include "init_connection_response.h"

#include "message_fields.h"

namespace client_server_protocol {

InitConnectionResponse::InitConnectionResponse()
    : Response(NetworkMessageType::InitConnectionResponse)
{
}

InitConnectionResponse::InitConnectionResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::InitConnectionResponse, requestId, error)
{
}

InitConnectionResponse::InitConnectionResponse(quint32 requestId, Status status)
    : Response(NetworkMessageType::InitConnectionResponse, requestId, ResponseError())
    , m_status(status)
{
}

auto InitConnectionResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(), field<"m_status">(&InitConnectionResponse::m_status));
}

TESMAR_MESSAGE_CODEC(InitConnectionResponse)

} // namespace client_server_protocol
