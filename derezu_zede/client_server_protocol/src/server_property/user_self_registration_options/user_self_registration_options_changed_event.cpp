#include "user_self_registration_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSelfRegistrationOptionsChangedEvent::UserSelfRegistrationOptionsChangedEvent()
    : NetworkMessage(NetworkMessageType::UserSelfRegistrationOptionsChangedEvent, true)
{
}

UserSelfRegistrationOptionsChangedEvent::UserSelfRegistrationOptionsChangedEvent(
    const UserSelfRegistrationOptions &userSelfRegistrationOptions)
    : NetworkMessage(NetworkMessageType::UserSelfRegistrationOptionsChangedEvent, false)
    , m_userSelfRegistrationOptions(userSelfRegistrationOptions)
{
}

auto UserSelfRegistrationOptionsChangedEvent::wireFields()
{
    return messageFields(field<"m_userSelfRegistrationOptions", PackedWire<UserSelfRegistrationOptions>>(
        &UserSelfRegistrationOptionsChangedEvent::m_userSelfRegistrationOptions));
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationOptionsChangedEvent)

} // namespace client_server_protocol
