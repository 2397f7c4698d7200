#include "set_room_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The properties have no fields: written empty, and whatever bytes arrive read as the one record.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomPictureRequest, MessageForm{.nullLabel = "isNull()"})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomPictureResponse)

} // namespace client_server_protocol
