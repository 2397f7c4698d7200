#include "latest_text_messages_in_room_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"
#include "text_message_sync_wires.h"

namespace client_server_protocol {

using namespace sync_wires;
using namespace text_message_wires;

auto LatestTextMessagesInRoomResponse::wireFields()
{
    using R = LatestTextMessagesInRoomResponse;
    // Between the messages and the attachments lies an empty element that is never read, of whatever type.
    return messageFields(
        WithoutErrorSlot(), field<"m_roomId">(&R::m_roomId),
        field<"m_textMessages.size()", FollowedByUnusedElement<TextMessageSetWire>>(&R::m_textMessages),
        field<"m_attachments.size()", AttachmentSetWire>(&R::m_attachments));
}

TESMAR_MESSAGE_CODEC(LatestTextMessagesInRoomResponse)

} // namespace client_server_protocol
