#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// The basic permissions of private rooms as stored. It carries no error: a logged-in user may always read them.
class BasicPrivateRoomPermissionsResponse : public Response
{
public:
    BasicPrivateRoomPermissionsResponse(); // the null response
    BasicPrivateRoomPermissionsResponse(quint32 requestId, const RoomPermissions &basicPrivateRoomPermissions);

    const RoomPermissions &basicPrivateRoomPermissions() const { return m_basicPrivateRoomPermissions; }

    static BasicPrivateRoomPermissionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPermissions m_basicPrivateRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol
