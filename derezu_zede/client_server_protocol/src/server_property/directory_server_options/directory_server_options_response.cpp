#include "directory_server_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The record prints by its own text, which shows the administrator password by its length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(DirectoryServerOptionsResponse)

} // namespace client_server_protocol
