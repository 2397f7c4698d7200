/*
 * Encodes and decodes the request for the Firebase settings, which adds no fields of its own.
 */
#include "firebase_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(FirebaseOptionsRequest)

} // namespace client_server_protocol
