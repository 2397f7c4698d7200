#include "telemetry_snapshots_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// Int32 both ways, so that the request reads back what it writes.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TelemetrySnapshotsRequest)

} // namespace client_server_protocol
