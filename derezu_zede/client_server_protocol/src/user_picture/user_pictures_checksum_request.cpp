/*
 * Encodes and decodes the request for the two picture checksums.
 */
#include "user_pictures_checksum_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserPicturesChecksumRequest)

} // namespace client_server_protocol
