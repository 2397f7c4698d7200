#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_picture.h"

namespace client_server_protocol {

// Announces a user's new picture. After a removal the picture is not null: it holds the user's id, no image
// data and both times 0.
class UserPictureChangedEvent : public NetworkMessage
{
#define UserPictureChangedEvent_FIELDS(F) F(UserPicture, userPicture, {}, Text, Required, UserPictureWire)
    TESMAR_EVENT_FIELDS(UserPictureChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPictureChangedEvent)

} // namespace client_server_protocol
