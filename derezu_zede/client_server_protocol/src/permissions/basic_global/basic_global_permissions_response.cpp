/*
 * Generates the response's codec from its field list, without an error slot.
 */
#include "basic_global_permissions_response.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(BasicGlobalPermissionsResponse, WithoutErrorSlot())

} // namespace client_server_protocol
