#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for at most m_limit of the crash reports the server has written.
class ServerCrashReportsRequest : public Request
{
#define ServerCrashReportsRequest_FIELDS(F) F(qint32, limit, {}, Value)
    TESMAR_REQUEST_FIELDS(ServerCrashReportsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerCrashReportsRequest)

} // namespace client_server_protocol
