#include "invite_received_event.h"

#include "message_fields.h"

namespace client_server_protocol {

InviteReceivedEvent::InviteReceivedEvent()
    : NetworkMessage(NetworkMessageType::InviteReceivedEvent, true)
{
}

InviteReceivedEvent::InviteReceivedEvent(qint64 roomId, qint64 senderUserId)
    : NetworkMessage(NetworkMessageType::InviteReceivedEvent, false)
    , m_roomId(roomId)
    , m_senderUserId(senderUserId)
{
}

auto InviteReceivedEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&InviteReceivedEvent::m_roomId),
                         field<"m_senderUserId">(&InviteReceivedEvent::m_senderUserId));
}

TESMAR_MESSAGE_CODEC(InviteReceivedEvent)

} // namespace client_server_protocol
