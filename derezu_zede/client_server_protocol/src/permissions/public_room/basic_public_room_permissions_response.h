#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// The basic permissions of public rooms as stored. It carries no error: a logged-in user may always read them.
class BasicPublicRoomPermissionsResponse : public Response
{
public:
    BasicPublicRoomPermissionsResponse(); // the null response
    BasicPublicRoomPermissionsResponse(quint32 requestId, const RoomPermissions &basicPublicRoomPermissions);

    const RoomPermissions &basicPublicRoomPermissions() const { return m_basicPublicRoomPermissions; }

    static BasicPublicRoomPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPermissions m_basicPublicRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol
