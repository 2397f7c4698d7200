#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// The publisher's client ends its screen share in a room; the server answers nothing, withdraws the
// remote-control grants the sending session made there and tells the room.
class NotifyScreenSharingFinishedCommand : public NetworkMessage
{
#define NotifyScreenSharingFinishedCommand_FIELDS(F) F(qint64, roomId, {}, Value)
    TESMAR_EVENT_FIELDS(NotifyScreenSharingFinishedCommand)
};

TESMAR_NETWORK_MESSAGE_CLASS(NotifyScreenSharingFinishedCommand)

} // namespace client_server_protocol
