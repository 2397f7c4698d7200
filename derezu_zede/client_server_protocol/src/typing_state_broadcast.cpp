/*
 * Generates the typing broadcast's codec from the field list in its header.
 */
#include "typing_state_broadcast.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TypingStateBroadcast)

} // namespace client_server_protocol
