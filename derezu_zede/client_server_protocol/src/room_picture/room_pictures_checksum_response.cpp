#include "room_pictures_checksum_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The checksum prints in hexadecimal.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomPicturesChecksumResponse, WithoutErrorSlot())

} // namespace client_server_protocol
