#include "telemetry_snapshot_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TelemetrySnapshotEvent::TelemetrySnapshotEvent()
    : NetworkMessage(NetworkMessageType::TelemetrySnapshotEvent, true)
{
}

TelemetrySnapshotEvent::TelemetrySnapshotEvent(const TelemetrySnapshot &telemetrySnapshot)
    : NetworkMessage(NetworkMessageType::TelemetrySnapshotEvent, false)
    , m_telemetrySnapshot(telemetrySnapshot)
{
}

auto TelemetrySnapshotEvent::wireFields()
{
    // Bytes that are no snapshot give the count 0 (logged by the snapshot); the event stays valid.
    return messageFields(field<"m_telemetrySnapshot.toString()", PackedWire<TelemetrySnapshot>>(
        &TelemetrySnapshotEvent::m_telemetrySnapshot));
}

TESMAR_MESSAGE_CODEC(TelemetrySnapshotEvent)

} // namespace client_server_protocol
