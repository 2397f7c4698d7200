#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "room_picture.h"

namespace client_server_protocol {

// Tells a room's members that its picture was set, changed or removed. After a removal the picture is not null:
// it has the room's id, no image data and both times 0.
class RoomPictureChangedEvent : public NetworkMessage
{
#define RoomPictureChangedEvent_FIELDS(F) F(RoomPicture, roomPicture, {}, Text, Required, RoomPictureWire)
    TESMAR_EVENT_FIELDS(RoomPictureChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPictureChangedEvent)

} // namespace client_server_protocol
