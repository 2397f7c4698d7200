#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for recent telemetry snapshots of the server. The server reads it but does not serve it.
class TelemetrySnapshotsRequest : public Request
{
#define TelemetrySnapshotsRequest_FIELDS(F) F(qint32, maxSnapshotsCount, {}, Value)
    TESMAR_REQUEST_FIELDS(TelemetrySnapshotsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(TelemetrySnapshotsRequest)

} // namespace client_server_protocol
