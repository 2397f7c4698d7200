#include "search_user_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The text names no request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SearchUserRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
