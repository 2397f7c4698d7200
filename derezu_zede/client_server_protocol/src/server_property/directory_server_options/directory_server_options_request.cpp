/*
 * Generates the codec of DirectoryServerOptionsRequest, which has no fields of its own.
 */
#include "directory_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DirectoryServerOptionsRequest)

} // namespace client_server_protocol
