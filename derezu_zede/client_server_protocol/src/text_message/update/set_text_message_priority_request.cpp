#include "set_text_message_priority_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A priority number outside its table refuses the request.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessagePriorityRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessagePriorityResponse)

} // namespace client_server_protocol
