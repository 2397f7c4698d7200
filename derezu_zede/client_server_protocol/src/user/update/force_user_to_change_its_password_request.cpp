/*
 * Generates the request's codec from its field list, without a request id label.
 */
#include "force_user_to_change_its_password_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ForceUserToChangeItsPasswordRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol
