/*
 * Defines the codec of an answer that has no error slot.
 */
#include "telemetry_snapshots_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TelemetrySnapshotsResponse, WithoutErrorSlot())

} // namespace client_server_protocol
