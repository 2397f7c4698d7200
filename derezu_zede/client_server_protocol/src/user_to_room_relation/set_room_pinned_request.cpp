/*
 * Generates the codecs of the pinned flag's request and reply; the request's field list needs
 * RoomFlagWire, which its header does not include.
 */
#include "set_room_pinned_request.h"

#include "message_fields.h"
#include "room_flag_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomPinnedRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomPinnedResponse)

} // namespace client_server_protocol
