#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a snapshots request by its id alone; it carries neither snapshots nor an error.
class TelemetrySnapshotsResponse : public Response
{
#define TelemetrySnapshotsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(TelemetrySnapshotsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(TelemetrySnapshotsResponse)

} // namespace client_server_protocol
