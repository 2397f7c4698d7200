/*
 * Spells out a nudge's constructors and the field list its codec uses.
 */
#include "nudge_event.h"

#include "message_fields.h"

namespace client_server_protocol {

NudgeEvent::NudgeEvent()
    : NetworkMessage(NetworkMessageType::NudgeEvent, true)
{
}

NudgeEvent::NudgeEvent(qint64 roomId, qint64 senderUserId)
    : NetworkMessage(NetworkMessageType::NudgeEvent, false)
    , m_roomId(roomId)
    , m_senderUserId(senderUserId)
{
}

auto NudgeEvent::wireFields()
{
    // Room first, then sender: both peers must agree on this order, as two qint64 ids cannot be
    // told apart by type.
    return messageFields(field<"m_roomId">(&NudgeEvent::m_roomId),
                         field<"m_senderUserId">(&NudgeEvent::m_senderUserId));
}

TESMAR_MESSAGE_CODEC(NudgeEvent)

} // namespace client_server_protocol
