#include "telemetry_snapshots_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto TelemetrySnapshotsRequest::wireFields()
{
    // Int32 both ways, so that the request reads back what it writes.
    return messageFields(field<"m_maxSnapshotsCount">(&TelemetrySnapshotsRequest::m_maxSnapshotsCount));
}

TESMAR_MESSAGE_CODEC(TelemetrySnapshotsRequest)

} // namespace client_server_protocol
