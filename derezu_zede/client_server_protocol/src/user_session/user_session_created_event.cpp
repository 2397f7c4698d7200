/*
 * Defines the new-session event and its codec; the session record travels as one serialized field.
 */
#include "user_session_created_event.h"

#include "message_fields.h"
#include "user_session_info_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSessionInfoSerializer;

// The base gets true here and false from the constructor below, so an event holding a null record
// still differs from a default-built one.
UserSessionCreatedEvent::UserSessionCreatedEvent()
    : NetworkMessage(NetworkMessageType::UserSessionCreatedEvent, true)
{
}

UserSessionCreatedEvent::UserSessionCreatedEvent(const UserSessionInfo &userSessionInfo)
    : NetworkMessage(NetworkMessageType::UserSessionCreatedEvent, false)
    , m_userSessionInfo(userSessionInfo)
{
}

// The return type is deduced, so this body has to stand before any use of it.
auto UserSessionCreatedEvent::wireFields()
{
    // Empty bytes are the null record, which the event carries like any other.
    return messageFields(field<"m_userSessionInfo", SerializedWire<UserSessionInfo, UserSessionInfoSerializer>>(
        &UserSessionCreatedEvent::m_userSessionInfo));
}

TESMAR_MESSAGE_CODEC(UserSessionCreatedEvent)

} // namespace client_server_protocol
