/*
 * Generates the event's codec; FirebaseOptionsWire puts the options on the wire.
 */
#include "firebase_options_changed_event.h"

#include "firebase_options_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(FirebaseOptionsChangedEvent)

} // namespace client_server_protocol
