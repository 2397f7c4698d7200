#pragma once

#include "attachment_set.h"
#include "network_message_class.h"
#include "response.h"
#include "text_message_set.h"

namespace client_server_protocol {

// The newest text messages of a room beyond the requested bound, with all their attachments. It carries no
// error.
class LatestTextMessagesInRoomResponse : public Response
{
    // The debug text shows the messages and attachments by their counts only.
#define LatestTextMessagesInRoomResponse_FIELDS(F)                                                                     \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(TextMessageSet, textMessages, {}, Size, Required, FollowedByUnusedElement<TextMessageSetWire>)                   \
    F(AttachmentSet, attachments, {}, Size, Required, AttachmentSetWire)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(LatestTextMessagesInRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(LatestTextMessagesInRoomResponse)

} // namespace client_server_protocol
