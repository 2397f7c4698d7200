/*
 * Implements the request to delete crash reports and its answer, with constructors and field
 * tables written by hand. Neither message has fields of its own, so both tables are empty.
 */
#include "delete_server_crash_reports_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DeleteServerCrashReportsRequest::DeleteServerCrashReportsRequest()
    : Request(NetworkMessageType::DeleteServerCrashReportsRequest)
{
}

DeleteServerCrashReportsRequest::DeleteServerCrashReportsRequest(quint32 requestId)
    : Request(NetworkMessageType::DeleteServerCrashReportsRequest, requestId)
{
}

auto DeleteServerCrashReportsRequest::wireFields()
{
    return messageFields();
}

// Has to follow wireFields(): the function returns auto, so it cannot be used before its body has
// been seen.
TESMAR_MESSAGE_CODEC(DeleteServerCrashReportsRequest)

DeleteServerCrashReportsResponse::DeleteServerCrashReportsResponse()
    : Response(NetworkMessageType::DeleteServerCrashReportsResponse)
{
}

DeleteServerCrashReportsResponse::DeleteServerCrashReportsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::DeleteServerCrashReportsResponse, requestId, error)
{
}

auto DeleteServerCrashReportsResponse::wireFields()
{
    return messageFields();
}

// Unlike the crash reports answer, this codec is built without WithoutErrorSlot(), so a refusal
// reaches the client.
TESMAR_MESSAGE_CODEC(DeleteServerCrashReportsResponse)

} // namespace client_server_protocol
