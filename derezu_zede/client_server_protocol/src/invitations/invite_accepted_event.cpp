/*
 * Spells out the constructors and field list from which the codec handles this event.
 */
#include "invite_accepted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

InviteAcceptedEvent::InviteAcceptedEvent()
    : NetworkMessage(NetworkMessageType::InviteAcceptedEvent, true)
{
}

InviteAcceptedEvent::InviteAcceptedEvent(qint64 roomId, qint64 recipientUserId)
    : NetworkMessage(NetworkMessageType::InviteAcceptedEvent, false)
    , m_roomId(roomId)
    , m_recipientUserId(recipientUserId)
{
}

auto InviteAcceptedEvent::wireFields()
{
    // The order is the wire order. Both ids are qint64, so a swap on one side would still decode,
    // with room and user exchanged.
    return messageFields(field<"m_roomId">(&InviteAcceptedEvent::m_roomId),
                         field<"m_recipientUserId">(&InviteAcceptedEvent::m_recipientUserId));
}

TESMAR_MESSAGE_CODEC(InviteAcceptedEvent)

} // namespace client_server_protocol
