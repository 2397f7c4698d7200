#include "set_directory_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// No null flag in the text. A record that does not decode refuses the request: its handler would store the
// null record. The record's text shows the administrator password by its length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetDirectoryServerOptionsRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetDirectoryServerOptionsResponse)

} // namespace client_server_protocol
