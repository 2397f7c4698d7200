#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_set.h"
#include "user_to_room_relation_set.h"

namespace client_server_protocol {

// The rooms found among the requested ids and their memberships. It carries no error.
class RoomsByRoomIdsResponse : public Response
{
#define RoomsByRoomIdsResponse_FIELDS(F)                                                                               \
    F(RoomSet, rooms, {}, Text, Required, RoomSetWire)                                                                 \
    F(UserToRoomRelationSet, userToRoomRelations, {}, Text, Required, UserToRoomRelationSetWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(RoomsByRoomIdsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomsByRoomIdsResponse)

} // namespace client_server_protocol
