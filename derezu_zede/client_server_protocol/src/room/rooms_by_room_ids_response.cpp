#include "rooms_by_room_ids_response.h"

#include "message_fields.h"
#include "room_wires.h"

namespace client_server_protocol {

RoomsByRoomIdsResponse::RoomsByRoomIdsResponse()
    : Response(NetworkMessageType::RoomsByRoomIdsResponse)
{
}

RoomsByRoomIdsResponse::RoomsByRoomIdsResponse(quint32 requestId, const RoomSet &rooms,
                                               const UserToRoomRelationSet &userToRoomRelations)
    : Response(NetworkMessageType::RoomsByRoomIdsResponse, requestId, ResponseError())
    , m_rooms(rooms)
    , m_userToRoomRelations(userToRoomRelations)
{
}

auto RoomsByRoomIdsResponse::wireFields()
{
    using R = RoomsByRoomIdsResponse;
    return messageFields(
        WithoutErrorSlot(), field<"m_rooms.toString()", RoomSetWire>(&R::m_rooms),
        field<"m_userToRoomRelations.toString()", UserToRoomRelationSetWire>(&R::m_userToRoomRelations));
}

TESMAR_MESSAGE_CODEC(RoomsByRoomIdsResponse)

} // namespace client_server_protocol
