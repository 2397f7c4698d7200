#include "invite_declined_event.h"

#include "message_fields.h"

namespace client_server_protocol {

InviteDeclinedEvent::InviteDeclinedEvent()
    : NetworkMessage(NetworkMessageType::InviteDeclinedEvent, true)
{
}

InviteDeclinedEvent::InviteDeclinedEvent(qint64 roomId, qint64 recipientUserId)
    : NetworkMessage(NetworkMessageType::InviteDeclinedEvent, false)
    , m_roomId(roomId)
    , m_recipientUserId(recipientUserId)
{
}

auto InviteDeclinedEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&InviteDeclinedEvent::m_roomId),
                         field<"m_recipientUserId">(&InviteDeclinedEvent::m_recipientUserId));
}

TESMAR_MESSAGE_CODEC(InviteDeclinedEvent)

} // namespace client_server_protocol
