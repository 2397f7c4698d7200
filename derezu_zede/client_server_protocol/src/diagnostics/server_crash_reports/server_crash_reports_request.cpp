#include "server_crash_reports_request.h"

#include "message_fields.h"

namespace client_server_protocol {

ServerCrashReportsRequest::ServerCrashReportsRequest()
    : Request(NetworkMessageType::ServerCrashReportsRequest)
{
}

ServerCrashReportsRequest::ServerCrashReportsRequest(quint32 requestId, qint32 limit)
    : Request(NetworkMessageType::ServerCrashReportsRequest, requestId)
    , m_limit(limit)
{
}

auto ServerCrashReportsRequest::wireFields()
{
    return messageFields(field<"m_limit">(&ServerCrashReportsRequest::m_limit));
}

TESMAR_MESSAGE_CODEC(ServerCrashReportsRequest)

} // namespace client_server_protocol
