/*
 * Writes out the constructors and the field list of the public room event by hand, then has the
 * codec generated.
 */
#include "basic_public_room_permissions_changed_event.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

// Builds the null event: the flag is true and the set keeps its default value.
BasicPublicRoomPermissionsChangedEvent::BasicPublicRoomPermissionsChangedEvent()
    : NetworkMessage(NetworkMessageType::BasicPublicRoomPermissionsChangedEvent, true)
{
}

BasicPublicRoomPermissionsChangedEvent::BasicPublicRoomPermissionsChangedEvent(
    const RoomPermissions &basicPublicRoomPermissions)
    : NetworkMessage(NetworkMessageType::BasicPublicRoomPermissionsChangedEvent, false)
    , m_basicPublicRoomPermissions(basicPublicRoomPermissions)
{
}

auto BasicPublicRoomPermissionsChangedEvent::wireFields()
{
    // The set is a single element on the wire; with nullLabel null, the text shows just the set.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_basicPublicRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &BasicPublicRoomPermissionsChangedEvent::m_basicPublicRoomPermissions));
}

TESMAR_MESSAGE_CODEC(BasicPublicRoomPermissionsChangedEvent)

} // namespace client_server_protocol
