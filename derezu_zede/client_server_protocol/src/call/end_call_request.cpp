#include "end_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

EndCallRequest::EndCallRequest()
    : Request(NetworkMessageType::EndCallRequest)
{
}

EndCallRequest::EndCallRequest(quint32 requestId, qint64 roomId, qint64 callInitiatorUserId,
                               CallEndReason callEndReason)
    : Request(NetworkMessageType::EndCallRequest, requestId)
    , m_roomId(roomId)
    , m_callInitiatorUserId(callInitiatorUserId)
    , m_callEndReason(callEndReason)
{
}

auto EndCallRequest::wireFields()
{
    // The reason follows the initiator here; CallEndedEvent carries it before.
    return messageFields(MessageForm{.requestBaseText = true}, field<"m_roomId">(&EndCallRequest::m_roomId),
                         field<"m_callInitiatorUserId">(&EndCallRequest::m_callInitiatorUserId),
                         field<"m_callEndReason.name()">(&EndCallRequest::m_callEndReason));
}

TESMAR_MESSAGE_CODEC(EndCallRequest)

EndCallResponse::EndCallResponse()
    : Response(NetworkMessageType::EndCallResponse)
{
}

EndCallResponse::EndCallResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::EndCallResponse, requestId, error)
{
}

auto EndCallResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(EndCallResponse)

} // namespace client_server_protocol
