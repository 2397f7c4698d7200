/*
 * Implements the event sent when a call is taken, with its constructors and field table written
 * out by hand. A field added to the header's list therefore has to be added to the constructor and
 * to wireFields() as well.
 */
#include "call_accepted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

CallAcceptedEvent::CallAcceptedEvent()
    : NetworkMessage(NetworkMessageType::CallAcceptedEvent, true)
{
}

CallAcceptedEvent::CallAcceptedEvent(qint64 roomId, qint64 callAccepterUserId, qint64 callInitiatorUserId)
    : NetworkMessage(NetworkMessageType::CallAcceptedEvent, false)
    , m_roomId(roomId)
    , m_callAccepterUserId(callAccepterUserId)
    , m_callInitiatorUserId(callInitiatorUserId)
{
}

// The three ids share one type, so swapping two entries would still decode, but with the users
// exchanged.
auto CallAcceptedEvent::wireFields()
{
    return messageFields(field<"m_roomId">(&CallAcceptedEvent::m_roomId),
                         field<"m_callAccepterUserId">(&CallAcceptedEvent::m_callAccepterUserId),
                         field<"m_callInitiatorUserId">(&CallAcceptedEvent::m_callInitiatorUserId));
}

TESMAR_MESSAGE_CODEC(CallAcceptedEvent)

} // namespace client_server_protocol
