/*
 * Generates the codecs of the remote control grant and its response. The field list names
 * EnabledUserIdsWire, so its header must be included here.
 */
#include "set_remote_control_enabled_request.h"

#include "enabled_user_ids_wire.h"
#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRemoteControlEnabledRequest, MessageForm{.nullLabel = "isNull()"})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRemoteControlEnabledResponse)

} // namespace client_server_protocol
