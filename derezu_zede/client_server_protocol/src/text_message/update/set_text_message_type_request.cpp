#include "set_text_message_type_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A type number outside its table refuses the request.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessageTypeRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessageTypeResponse)

} // namespace client_server_protocol
