#include "user_session_deleted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSessionDeletedEvent::UserSessionDeletedEvent()
    : NetworkMessage(NetworkMessageType::UserSessionDeletedEvent, true)
{
}

UserSessionDeletedEvent::UserSessionDeletedEvent(const QByteArray &userSessionIdHash)
    : NetworkMessage(NetworkMessageType::UserSessionDeletedEvent, false)
    , m_userSessionIdHash(userSessionIdHash)
{
}

auto UserSessionDeletedEvent::wireFields()
{
    return messageFields(field<"m_userSessionIdHash">(&UserSessionDeletedEvent::m_userSessionIdHash));
}

TESMAR_MESSAGE_CODEC(UserSessionDeletedEvent)

} // namespace client_server_protocol
