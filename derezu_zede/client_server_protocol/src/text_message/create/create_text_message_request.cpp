#include "create_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A type or markup number outside its table refuses the request. The chat text is the users' own: the logs
// show only its length.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreateTextMessageRequest)

} // namespace client_server_protocol
