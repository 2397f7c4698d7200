#include "room_picture_changed_event.h"

#include "message_fields.h"
#include "room_picture_wire.h"

namespace client_server_protocol {

RoomPictureChangedEvent::RoomPictureChangedEvent()
    : NetworkMessage(NetworkMessageType::RoomPictureChangedEvent, true)
{
}

RoomPictureChangedEvent::RoomPictureChangedEvent(const RoomPicture &roomPicture)
    : NetworkMessage(NetworkMessageType::RoomPictureChangedEvent, false)
    , m_roomPicture(roomPicture)
{
}

auto RoomPictureChangedEvent::wireFields()
{
    return messageFields(MessageForm{.nullLabel = "isNull()"},
                         field<"m_roomPicture.toString()", RoomPictureWire>(&RoomPictureChangedEvent::m_roomPicture));
}

TESMAR_MESSAGE_CODEC(RoomPictureChangedEvent)

} // namespace client_server_protocol
