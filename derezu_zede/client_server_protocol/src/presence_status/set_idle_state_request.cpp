#include "set_idle_state_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetIdleStateRequest::SetIdleStateRequest()
    : Request(NetworkMessageType::SetIdleStateRequest)
{
}

SetIdleStateRequest::SetIdleStateRequest(quint32 requestId, bool isIdleState)
    : Request(NetworkMessageType::SetIdleStateRequest, requestId)
    , m_isIdleState(isIdleState)
{
}

auto SetIdleStateRequest::wireFields()
{
    return messageFields(field<"m_isIdleState">(&SetIdleStateRequest::m_isIdleState));
}

TESMAR_MESSAGE_CODEC(SetIdleStateRequest)

SetIdleStateResponse::SetIdleStateResponse()
    : Response(NetworkMessageType::SetIdleStateResponse)
{
}

SetIdleStateResponse::SetIdleStateResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetIdleStateResponse, requestId, error)
{
}

auto SetIdleStateResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetIdleStateResponse)

} // namespace client_server_protocol
