#include "user_picture_changed_event.h"

#include "message_fields.h"
#include "user_picture_wire.h"

namespace client_server_protocol {

UserPictureChangedEvent::UserPictureChangedEvent()
    : NetworkMessage(NetworkMessageType::UserPictureChangedEvent, true)
{
}

UserPictureChangedEvent::UserPictureChangedEvent(const UserPicture &userPicture)
    : NetworkMessage(NetworkMessageType::UserPictureChangedEvent, false)
    , m_userPicture(userPicture)
{
}

auto UserPictureChangedEvent::wireFields()
{
    return messageFields(field<"m_userPicture.toString()", UserPictureWire>(&UserPictureChangedEvent::m_userPicture));
}

TESMAR_MESSAGE_CODEC(UserPictureChangedEvent)

} // namespace client_server_protocol
