#include "ping_times_request.h"

#include "message_fields.h"

namespace client_server_protocol {

PingTimesRequest::PingTimesRequest()
    : Request(NetworkMessageType::PingTimesRequest)
{
}

PingTimesRequest::PingTimesRequest(quint32 requestId, qint32 maxPingTimesCount)
    : Request(NetworkMessageType::PingTimesRequest, requestId)
    , m_maxPingTimesCount(maxPingTimesCount)
{
}

auto PingTimesRequest::wireFields()
{
    return messageFields(field<"m_maxPingTimesCount">(&PingTimesRequest::m_maxPingTimesCount));
}

TESMAR_MESSAGE_CODEC(PingTimesRequest)

} // namespace client_server_protocol
