#include "set_presence_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetPresenceStatusRequest::SetPresenceStatusRequest()
    : Request(NetworkMessageType::SetPresenceStatusRequest)
{
}

SetPresenceStatusRequest::SetPresenceStatusRequest(quint32 requestId, PresenceStatus presenceStatus)
    : Request(NetworkMessageType::SetPresenceStatusRequest, requestId)
    , m_presenceStatus(presenceStatus)
{
}

auto SetPresenceStatusRequest::wireFields()
{
    return messageFields(field<"m_presenceStatus.name()">(&SetPresenceStatusRequest::m_presenceStatus));
}

TESMAR_MESSAGE_CODEC(SetPresenceStatusRequest)

SetPresenceStatusResponse::SetPresenceStatusResponse()
    : Response(NetworkMessageType::SetPresenceStatusResponse)
{
}

SetPresenceStatusResponse::SetPresenceStatusResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetPresenceStatusResponse, requestId, error)
{
}

auto SetPresenceStatusResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetPresenceStatusResponse)

} // namespace client_server_protocol
