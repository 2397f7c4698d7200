#include "is_user_name_available_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The text names the wanted user name only, not the request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(IsUserNameAvailableRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
