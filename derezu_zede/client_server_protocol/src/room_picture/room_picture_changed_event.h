#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "room_picture.h"

namespace client_server_protocol {

// Tells a room's members that its picture was set, changed or removed. After a removal the picture is not null:
// it has the room's id, no image data and both times 0.
class RoomPictureChangedEvent : public NetworkMessage
{
public:
    RoomPictureChangedEvent(); // the null event, with the null picture
    explicit RoomPictureChangedEvent(const RoomPicture &roomPicture);

    const RoomPicture &roomPicture() const { return m_roomPicture; }

    static RoomPictureChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    RoomPicture m_roomPicture;
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPictureChangedEvent)

} // namespace client_server_protocol
