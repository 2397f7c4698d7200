#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "user_picture.h"

namespace client_server_protocol {

// Announces a user's new picture. After a removal the picture is not null: it holds the user's id, no image
// data and both times 0.
class UserPictureChangedEvent : public NetworkMessage
{
public:
    UserPictureChangedEvent(); // the null event
    explicit UserPictureChangedEvent(const UserPicture &userPicture);

    const UserPicture &userPicture() const { return m_userPicture; }

    static UserPictureChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserPicture m_userPicture;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserPictureChangedEvent)

} // namespace client_server_protocol
