/*
 * Builds the request's codec; the id set travels in the form of PackedIdSetWire from sync_wires.
 */
#include "text_messages_request.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

using namespace sync_wires;

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessagesRequest)

} // namespace client_server_protocol
