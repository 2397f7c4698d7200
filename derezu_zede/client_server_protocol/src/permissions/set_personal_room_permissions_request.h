#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces a member's personal permission set in one room, which lies over the room's own set.
class SetPersonalRoomPermissionsRequest : public Request
{
public:
    SetPersonalRoomPermissionsRequest(); // the null request
    SetPersonalRoomPermissionsRequest(quint32 requestId, qint64 userId, qint64 roomId,
                                      const RoomPermissions &personalRoomPermissions);

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }
    const RoomPermissions &personalRoomPermissions() const { return m_personalRoomPermissions; }

    static SetPersonalRoomPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    // The room before the user, although the user comes first on the wire.
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    RoomPermissions m_personalRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalRoomPermissionsRequest)

// Confirms the new permission set, or carries why it was refused.
class SetPersonalRoomPermissionsResponse : public Response
{
#define SetPersonalRoomPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetPersonalRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalRoomPermissionsResponse)

} // namespace client_server_protocol
