/*
 * Generates the codecs of the administrator role request and its answer; the request's text names
 * no request id.
 */
#include "set_user_admin_role_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserAdminRoleRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserAdminRoleResponse)

} // namespace client_server_protocol
