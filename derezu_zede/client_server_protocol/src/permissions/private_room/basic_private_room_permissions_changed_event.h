#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Tells every session the basic permissions of private rooms after a change.
// Its text names only the set, even for the null event.
class BasicPrivateRoomPermissionsChangedEvent : public NetworkMessage
{
public:
    BasicPrivateRoomPermissionsChangedEvent(); // the null event
    explicit BasicPrivateRoomPermissionsChangedEvent(const RoomPermissions &basicPrivateRoomPermissions);

    const RoomPermissions &basicPrivateRoomPermissions() const { return m_basicPrivateRoomPermissions; }

    static BasicPrivateRoomPermissionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPermissions m_basicPrivateRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPrivateRoomPermissionsChangedEvent)

} // namespace client_server_protocol
