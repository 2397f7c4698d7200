/*
 * Builds the login request's codec from the field list in its header.
 */
#include "login_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(LoginRequest)

} // namespace client_server_protocol
