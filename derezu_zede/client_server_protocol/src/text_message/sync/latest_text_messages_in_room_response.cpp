#include "latest_text_messages_in_room_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

namespace client_server_protocol {

using namespace sync_wires;
using namespace text_message_wires;

// Between the messages and the attachments lies an empty element that is never read, of whatever type.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(LatestTextMessagesInRoomResponse, WithoutErrorSlot())

} // namespace client_server_protocol
