/*
 * Generates the codec of the event for private rooms, leaving out the null label.
 */
#include "basic_private_room_permissions_changed_event.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(BasicPrivateRoomPermissionsChangedEvent, MessageForm{.nullLabel = nullptr})

} // namespace client_server_protocol
