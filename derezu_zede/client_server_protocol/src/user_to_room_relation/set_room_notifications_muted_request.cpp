#include "set_room_notifications_muted_request.h"

#include "message_fields.h"
#include "room_flag_wire.h"

namespace client_server_protocol {

SetRoomNotificationsMutedRequest::SetRoomNotificationsMutedRequest()
    : Request(NetworkMessageType::SetRoomNotificationsMutedRequest)
{
}

SetRoomNotificationsMutedRequest::SetRoomNotificationsMutedRequest(quint32 requestId, qint64 roomId,
                                                                   bool isRoomNotificationsMuted)
    : Request(NetworkMessageType::SetRoomNotificationsMutedRequest, requestId)
    , m_roomId(roomId)
    , m_isRoomNotificationsMuted(isRoomNotificationsMuted)
{
}

auto SetRoomNotificationsMutedRequest::wireFields()
{
    using R = SetRoomNotificationsMutedRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_isRoomNotificationsMuted", RoomFlagWire>(&R::m_isRoomNotificationsMuted));
}

TESMAR_MESSAGE_CODEC(SetRoomNotificationsMutedRequest)

SetRoomNotificationsMutedResponse::SetRoomNotificationsMutedResponse()
    : Response(NetworkMessageType::SetRoomNotificationsMutedResponse)
{
}

SetRoomNotificationsMutedResponse::SetRoomNotificationsMutedResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetRoomNotificationsMutedResponse, requestId, error)
{
}

auto SetRoomNotificationsMutedResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetRoomNotificationsMutedResponse)

} // namespace client_server_protocol
