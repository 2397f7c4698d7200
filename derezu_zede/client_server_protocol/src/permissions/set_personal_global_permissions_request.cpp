#include "set_personal_global_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

// The text names the user and the set, not the request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPersonalGlobalPermissionsRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPersonalGlobalPermissionsResponse)

} // namespace client_server_protocol
