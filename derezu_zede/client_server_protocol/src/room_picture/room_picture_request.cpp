/*
 * Generates the codec of RoomPictureRequest from its field list, labelling the null flag
 * "isNull()".
 */
#include "room_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomPictureRequest, MessageForm{.nullLabel = "isNull()"})

} // namespace client_server_protocol
