/*
 * Encodes and decodes the room picture event; room_picture_wire.h supplies the wire type its field
 * list names.
 */
#include "room_picture_changed_event.h"

#include "message_fields.h"
#include "room_picture_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomPictureChangedEvent, MessageForm{.nullLabel = "isNull()"})

} // namespace client_server_protocol
