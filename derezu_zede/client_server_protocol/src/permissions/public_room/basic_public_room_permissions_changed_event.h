#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Tells every session the basic permissions of public rooms after a change.
// Its text names only the set, even for the null event.
class BasicPublicRoomPermissionsChangedEvent : public NetworkMessage
{
public:
    BasicPublicRoomPermissionsChangedEvent(); // the null event
    explicit BasicPublicRoomPermissionsChangedEvent(const RoomPermissions &basicPublicRoomPermissions);

    const RoomPermissions &basicPublicRoomPermissions() const { return m_basicPublicRoomPermissions; }

    static BasicPublicRoomPermissionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPermissions m_basicPublicRoomPermissions;
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPublicRoomPermissionsChangedEvent)

} // namespace client_server_protocol
