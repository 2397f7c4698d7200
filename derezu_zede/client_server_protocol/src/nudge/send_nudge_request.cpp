#include "send_nudge_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SendNudgeRequest::SendNudgeRequest()
    : Request(NetworkMessageType::SendNudgeRequest)
{
}

SendNudgeRequest::SendNudgeRequest(quint32 requestId, qint64 roomId, const FlatSet<qint64> &userIds)
    : Request(NetworkMessageType::SendNudgeRequest, requestId)
    , m_roomId(roomId)
    , m_userIds(userIds)
{
}

auto SendNudgeRequest::wireFields()
{
    return messageFields(field<"m_roomId">(&SendNudgeRequest::m_roomId),
                         field<"m_userIds">(&SendNudgeRequest::m_userIds));
}

TESMAR_MESSAGE_CODEC(SendNudgeRequest)

SendNudgeResponse::SendNudgeResponse()
    : Response(NetworkMessageType::SendNudgeResponse)
{
}

SendNudgeResponse::SendNudgeResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SendNudgeResponse, requestId, error)
{
}

auto SendNudgeResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SendNudgeResponse)

} // namespace client_server_protocol
