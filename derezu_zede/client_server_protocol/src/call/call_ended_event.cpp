#include "call_ended_event.h"

#include "message_fields.h"

namespace client_server_protocol {

CallEndedEvent::CallEndedEvent()
    : NetworkMessage(NetworkMessageType::CallEndedEvent, true)
{
}

CallEndedEvent::CallEndedEvent(qint64 roomId, qint64 callEnderUserId, CallEndReason callEndReason,
                               qint64 callInitiatorUserId)
    : NetworkMessage(NetworkMessageType::CallEndedEvent, false)
    , m_roomId(roomId)
    , m_callEnderUserId(callEnderUserId)
    , m_callEndReason(callEndReason)
    , m_callInitiatorUserId(callInitiatorUserId)
{
}

auto CallEndedEvent::wireFields()
{
    // The reason stands before the initiator here, after it in EndCallRequest.
    return messageFields(field<"m_roomId">(&CallEndedEvent::m_roomId),
                         field<"m_callEnderUserId">(&CallEndedEvent::m_callEnderUserId),
                         field<"m_callEndReason.name()">(&CallEndedEvent::m_callEndReason),
                         field<"m_callInitiatorUserId">(&CallEndedEvent::m_callInitiatorUserId));
}

TESMAR_MESSAGE_CODEC(CallEndedEvent)

} // namespace client_server_protocol
