#include "rooms_by_room_ids_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RoomsByRoomIdsRequest::RoomsByRoomIdsRequest()
    : Request(NetworkMessageType::RoomsByRoomIdsRequest)
{
}

RoomsByRoomIdsRequest::RoomsByRoomIdsRequest(quint32 requestId, const FlatSet<qint64> &roomIds)
    : Request(NetworkMessageType::RoomsByRoomIdsRequest, requestId)
    , m_roomIds(roomIds)
{
}

auto RoomsByRoomIdsRequest::wireFields()
{
    return messageFields(field<"m_roomIds">(&RoomsByRoomIdsRequest::m_roomIds));
}

TESMAR_MESSAGE_CODEC(RoomsByRoomIdsRequest)

} // namespace client_server_protocol
