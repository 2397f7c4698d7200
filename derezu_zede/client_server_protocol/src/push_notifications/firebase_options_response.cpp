/*
 * Encodes and decodes the Firebase settings answer; firebase_options_wire.h supplies the wire type
 * that the header's field list only names.
 */
#include "firebase_options_response.h"

#include "firebase_options_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(FirebaseOptionsResponse, WithoutErrorSlot())

} // namespace client_server_protocol
