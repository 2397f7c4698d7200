#include "user_session_info_changed_event.h"

#include "message_fields.h"
#include "user_session_info_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSessionInfoSerializer;

UserSessionInfoChangedEvent::UserSessionInfoChangedEvent()
    : NetworkMessage(NetworkMessageType::UserSessionInfoChangedEvent, true)
{
}

UserSessionInfoChangedEvent::UserSessionInfoChangedEvent(const UserSessionInfo &userSessionInfo)
    : NetworkMessage(NetworkMessageType::UserSessionInfoChangedEvent, false)
    , m_userSessionInfo(userSessionInfo)
{
}

auto UserSessionInfoChangedEvent::wireFields()
{
    // Empty bytes are the null record, which the event carries like any other.
    return messageFields(field<"m_userSessionInfo", SerializedWire<UserSessionInfo, UserSessionInfoSerializer>>(
        &UserSessionInfoChangedEvent::m_userSessionInfo));
}

TESMAR_MESSAGE_CODEC(UserSessionInfoChangedEvent)

} // namespace client_server_protocol
