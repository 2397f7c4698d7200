#include "basic_private_room_permissions_changed_event.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

BasicPrivateRoomPermissionsChangedEvent::BasicPrivateRoomPermissionsChangedEvent()
    : NetworkMessage(NetworkMessageType::BasicPrivateRoomPermissionsChangedEvent, true)
{
}

BasicPrivateRoomPermissionsChangedEvent::BasicPrivateRoomPermissionsChangedEvent(
    const RoomPermissions &basicPrivateRoomPermissions)
    : NetworkMessage(NetworkMessageType::BasicPrivateRoomPermissionsChangedEvent, false)
    , m_basicPrivateRoomPermissions(basicPrivateRoomPermissions)
{
}

auto BasicPrivateRoomPermissionsChangedEvent::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_basicPrivateRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &BasicPrivateRoomPermissionsChangedEvent::m_basicPrivateRoomPermissions));
}

TESMAR_MESSAGE_CODEC(BasicPrivateRoomPermissionsChangedEvent)

} // namespace client_server_protocol
