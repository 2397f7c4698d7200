/*
 * Builds the received event's codec from the field list in its header.
 */
#include "invite_received_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(InviteReceivedEvent)

} // namespace client_server_protocol
