/*
 * Builds the codec of this three-number request from the header's field list.
 */
#include "latest_text_messages_in_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(LatestTextMessagesInRoomRequest)

} // namespace client_server_protocol
