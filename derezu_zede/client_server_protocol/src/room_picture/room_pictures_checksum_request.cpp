/*
 * Generates the codec of a request that has no fields of its own.
 */
#include "room_pictures_checksum_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomPicturesChecksumRequest, MessageForm{.nullLabel = "isNull()"})

} // namespace client_server_protocol
