#include "set_room_archived_request.h"

#include "message_fields.h"
#include "room_flag_wire.h"

namespace client_server_protocol {

SetRoomArchivedRequest::SetRoomArchivedRequest()
    : Request(NetworkMessageType::SetRoomArchivedRequest)
{
}

SetRoomArchivedRequest::SetRoomArchivedRequest(quint32 requestId, qint64 roomId, bool isRoomArchived)
    : Request(NetworkMessageType::SetRoomArchivedRequest, requestId)
    , m_roomId(roomId)
    , m_isRoomArchived(isRoomArchived)
{
}

auto SetRoomArchivedRequest::wireFields()
{
    using R = SetRoomArchivedRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_isRoomArchived", RoomFlagWire>(&R::m_isRoomArchived));
}

TESMAR_MESSAGE_CODEC(SetRoomArchivedRequest)

SetRoomArchivedResponse::SetRoomArchivedResponse()
    : Response(NetworkMessageType::SetRoomArchivedResponse)
{
}

SetRoomArchivedResponse::SetRoomArchivedResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetRoomArchivedResponse, requestId, error)
{
}

auto SetRoomArchivedResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetRoomArchivedResponse)

} // namespace client_server_protocol
