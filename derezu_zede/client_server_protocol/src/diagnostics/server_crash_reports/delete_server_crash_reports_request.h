#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Makes the server remove all its crash report files.
class DeleteServerCrashReportsRequest : public Request
{
#define DeleteServerCrashReportsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(DeleteServerCrashReportsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteServerCrashReportsRequest)
TESMAR_ERROR_RESPONSE(DeleteServerCrashReportsRequest, DeleteServerCrashReportsResponse)

// Confirms the removal; an error only when the request was refused.
class DeleteServerCrashReportsResponse : public Response
{
#define DeleteServerCrashReportsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(DeleteServerCrashReportsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteServerCrashReportsResponse)

} // namespace client_server_protocol
