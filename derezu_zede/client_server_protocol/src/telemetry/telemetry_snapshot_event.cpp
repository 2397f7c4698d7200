#include "telemetry_snapshot_event.h"

#include "message_fields.h"

namespace client_server_protocol {

// Bytes that are no snapshot give the count 0 (logged by the snapshot); the event stays valid.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TelemetrySnapshotEvent)

} // namespace client_server_protocol
