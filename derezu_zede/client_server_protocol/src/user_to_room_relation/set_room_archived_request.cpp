/*
 * Generates the codecs of the archived flag's request and reply; room_flag_wire.h is needed here
 * because the field list names RoomFlagWire.
 */
#include "set_room_archived_request.h"

#include "message_fields.h"
#include "room_flag_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomArchivedRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetRoomArchivedResponse)

} // namespace client_server_protocol
