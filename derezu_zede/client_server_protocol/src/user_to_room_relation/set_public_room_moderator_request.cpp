#include "set_public_room_moderator_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetPublicRoomModeratorRequest::SetPublicRoomModeratorRequest()
    : Request(NetworkMessageType::SetPublicRoomModeratorRequest)
{
}

SetPublicRoomModeratorRequest::SetPublicRoomModeratorRequest(quint32 requestId, qint64 roomId, qint64 targetUserId,
                                                             bool isModerator)
    : Request(NetworkMessageType::SetPublicRoomModeratorRequest, requestId)
    , m_roomId(roomId)
    , m_targetUserId(targetUserId)
    , m_isModerator(isModerator)
{
}

auto SetPublicRoomModeratorRequest::wireFields()
{
    using R = SetPublicRoomModeratorRequest;
    return messageFields(field<"m_roomId">(&R::m_roomId), field<"m_targetUserId">(&R::m_targetUserId),
                         field<"m_isModerator">(&R::m_isModerator));
}

TESMAR_MESSAGE_CODEC(SetPublicRoomModeratorRequest)

SetPublicRoomModeratorResponse::SetPublicRoomModeratorResponse()
    : Response(NetworkMessageType::SetPublicRoomModeratorResponse)
{
}

SetPublicRoomModeratorResponse::SetPublicRoomModeratorResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetPublicRoomModeratorResponse, requestId, error)
{
}

auto SetPublicRoomModeratorResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetPublicRoomModeratorResponse)

} // namespace client_server_protocol
