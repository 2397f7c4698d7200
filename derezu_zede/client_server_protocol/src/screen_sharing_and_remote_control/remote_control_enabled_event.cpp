#include "remote_control_enabled_event.h"

#include "enabled_user_ids_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

// A failed read logs the reader's own text, without the list.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(RemoteControlEnabledEvent,
                                 MessageForm{.nullLabel = "isNull()", .logReaderError = true})

} // namespace client_server_protocol
