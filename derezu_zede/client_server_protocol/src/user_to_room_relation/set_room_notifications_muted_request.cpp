/*
 * Generates the codecs of the muted flag's request and reply; the flag is read and written through
 * RoomFlagWire, hence the extra include.
 */
#include "set_room_notifications_muted_request.h"

#include "message_fields.h"
#include "room_flag_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomNotificationsMutedRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomNotificationsMutedResponse)

} // namespace client_server_protocol
