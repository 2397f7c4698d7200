/*
 * Generates the rename request's codec; its text names no request id.
 */
#include "set_user_name_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserNameRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
