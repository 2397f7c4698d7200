/*
 * Builds the declined event's codec from the field list in its header.
 */
#include "invite_declined_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(InviteDeclinedEvent)

} // namespace client_server_protocol
