#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_set.h"
#include "user_to_room_relation_set.h"

namespace client_server_protocol {

// The rooms found among the requested ids and their memberships. It carries no error.
class RoomsByRoomIdsResponse : public Response
{
public:
    RoomsByRoomIdsResponse(); // the null response
    RoomsByRoomIdsResponse(quint32 requestId, const RoomSet &rooms, const UserToRoomRelationSet &userToRoomRelations);

    const RoomSet &rooms() const { return m_rooms; }
    const UserToRoomRelationSet &userToRoomRelations() const { return m_userToRoomRelations; }

    static RoomsByRoomIdsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomSet m_rooms;
    UserToRoomRelationSet m_userToRoomRelations;
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomsByRoomIdsResponse)

} // namespace client_server_protocol
