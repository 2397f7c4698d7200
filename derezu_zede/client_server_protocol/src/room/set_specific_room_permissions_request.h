#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces the permission set of a room itself, which lies over the basic set of its kind.
class SetSpecificRoomPermissionsRequest : public Request
{
public:
    SetSpecificRoomPermissionsRequest(); // the null request
    SetSpecificRoomPermissionsRequest(quint32 requestId, qint64 roomId, const RoomPermissions &specificRoomPermissions);

    qint64 roomId() const { return m_roomId; }
    const RoomPermissions &specificRoomPermissions() const { return m_specificRoomPermissions; }

    static SetSpecificRoomPermissionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    RoomPermissions m_specificRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSpecificRoomPermissionsRequest)

// Confirms the new permission set, or carries why it was refused.
class SetSpecificRoomPermissionsResponse : public Response
{
public:
    SetSpecificRoomPermissionsResponse(); // the null response
    SetSpecificRoomPermissionsResponse(quint32 requestId, const ResponseError &error);

    static SetSpecificRoomPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSpecificRoomPermissionsResponse)

} // namespace client_server_protocol
