#include "logout_request.h"

#include "message_fields.h"

namespace client_server_protocol {

LogoutRequest::LogoutRequest()
    : Request(NetworkMessageType::LogoutRequest)
{
}

LogoutRequest::LogoutRequest(quint32 requestId)
    : Request(NetworkMessageType::LogoutRequest, requestId)
{
}

auto LogoutRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(LogoutRequest)

LogoutResponse::LogoutResponse()
    : Response(NetworkMessageType::LogoutResponse)
{
}

LogoutResponse::LogoutResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::LogoutResponse, requestId, error)
{
}

auto LogoutResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(LogoutResponse)

} // namespace client_server_protocol
