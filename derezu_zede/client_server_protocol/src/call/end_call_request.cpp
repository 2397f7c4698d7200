#include "end_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto EndCallRequest::wireFields()
{
    // The reason follows the initiator here; CallEndedEvent carries it before.
    return messageFields(MessageForm{.requestBaseText = true}, field<"m_roomId">(&EndCallRequest::m_roomId),
                         field<"m_callInitiatorUserId">(&EndCallRequest::m_callInitiatorUserId),
                         field<"m_callEndReason.name()">(&EndCallRequest::m_callEndReason));
}

TESMAR_MESSAGE_CODEC(EndCallRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(EndCallResponse)

} // namespace client_server_protocol
