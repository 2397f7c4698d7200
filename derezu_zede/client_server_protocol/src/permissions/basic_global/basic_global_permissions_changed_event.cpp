/*
 * Generates the event's codec from its field list, leaving out the null label.
 */
#include "basic_global_permissions_changed_event.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(BasicGlobalPermissionsChangedEvent, MessageForm{.nullLabel = nullptr})

} // namespace client_server_protocol
