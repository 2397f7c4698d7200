#include "incoming_call_event.h"

#include "message_fields.h"

namespace client_server_protocol {

IncomingCallEvent::IncomingCallEvent()
    : NetworkMessage(NetworkMessageType::IncomingCallEvent, true)
{
}

IncomingCallEvent::IncomingCallEvent(qint64 roomId, qint64 callerUserId)
    : NetworkMessage(NetworkMessageType::IncomingCallEvent, false)
    , m_roomId(roomId)
    , m_callerUserId(callerUserId)
{
}

auto IncomingCallEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&IncomingCallEvent::m_roomId),
                         field<"m_callerUserId">(&IncomingCallEvent::m_callerUserId));
}

TESMAR_MESSAGE_CODEC(IncomingCallEvent)

} // namespace client_server_protocol
