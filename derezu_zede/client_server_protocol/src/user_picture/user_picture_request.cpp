/*
 * Encodes and decodes the request for one user's picture.
 */
#include "user_picture_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserPictureRequest)

} // namespace client_server_protocol
