#include "ping_scores_request.h"

#include "message_fields.h"

namespace client_server_protocol {

PingScoresRequest::PingScoresRequest()
    : Request(NetworkMessageType::PingScoresRequest)
{
}

PingScoresRequest::PingScoresRequest(quint32 requestId)
    : Request(NetworkMessageType::PingScoresRequest, requestId)
{
}

auto PingScoresRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(PingScoresRequest)

} // namespace client_server_protocol
