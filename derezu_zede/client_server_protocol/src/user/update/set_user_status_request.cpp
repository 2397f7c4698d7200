#include "set_user_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// A status number outside the table refuses the request rather than suspending the account.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserStatusRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserStatusResponse)

} // namespace client_server_protocol
