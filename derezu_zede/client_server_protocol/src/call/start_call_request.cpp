#include "start_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

StartCallRequest::StartCallRequest()
    : Request(NetworkMessageType::StartCallRequest)
{
}

StartCallRequest::StartCallRequest(quint32 requestId, qint64 roomId, const FlatSet<qint64> &calleeUserIds)
    : Request(NetworkMessageType::StartCallRequest, requestId)
    , m_roomId(roomId)
    , m_calleeUserIds(calleeUserIds)
{
}

auto StartCallRequest::wireFields()
{
    return messageFields(field<"m_roomId">(&StartCallRequest::m_roomId),
                         field<"m_calleeUserIds">(&StartCallRequest::m_calleeUserIds));
}

TESMAR_MESSAGE_CODEC(StartCallRequest)

} // namespace client_server_protocol
