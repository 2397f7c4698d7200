#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QStringList>

namespace client_server_protocol {

// The readable crash reports, each "File: <path>\r\n\r\n<content>". No error slot on the wire.
class ServerCrashReportsResponse : public Response
{
#define ServerCrashReportsResponse_FIELDS(F) F(QStringList, crashReports, {}, Size)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(ServerCrashReportsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerCrashReportsResponse)

} // namespace client_server_protocol
