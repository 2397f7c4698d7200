#include "accept_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AcceptCallRequest::AcceptCallRequest()
    : Request(NetworkMessageType::AcceptCallRequest)
{
}

AcceptCallRequest::AcceptCallRequest(quint32 requestId, qint64 roomId, qint64 callInitiatorUserId)
    : Request(NetworkMessageType::AcceptCallRequest, requestId)
    , m_roomId(roomId)
    , m_callInitiatorUserId(callInitiatorUserId)
{
}

auto AcceptCallRequest::wireFields()
{
    return messageFields(MessageForm{.requestBaseText = true}, field<"m_roomId">(&AcceptCallRequest::m_roomId),
                         field<"m_callInitiatorUserId">(&AcceptCallRequest::m_callInitiatorUserId));
}

TESMAR_MESSAGE_CODEC(AcceptCallRequest)

AcceptCallResponse::AcceptCallResponse()
    : Response(NetworkMessageType::AcceptCallResponse)
{
}

AcceptCallResponse::AcceptCallResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::AcceptCallResponse, requestId, error)
{
}

auto AcceptCallResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(AcceptCallResponse)

} // namespace client_server_protocol
