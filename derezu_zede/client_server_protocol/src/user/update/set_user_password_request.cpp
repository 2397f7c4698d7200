/*
 * Generates the password change request's codec; its text names no request id.
 */
#include "set_user_password_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPasswordRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
