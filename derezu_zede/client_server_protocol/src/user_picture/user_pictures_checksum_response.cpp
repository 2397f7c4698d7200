/*
 * Encodes and decodes the two picture checksums, without an error slot.
 */
#include "user_pictures_checksum_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserPicturesChecksumResponse, WithoutErrorSlot())

} // namespace client_server_protocol
