/*
 * Declares the event that carries one telemetry snapshot as a single packed field.
 */
#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "telemetry_snapshot.h"

namespace client_server_protocol {

// One telemetry snapshot of the server.
class TelemetrySnapshotEvent : public NetworkMessage
{
// With PackedWire, bytes that do not decode leave the event valid; StrictPackedWire would refuse
// it.
#define TelemetrySnapshotEvent_FIELDS(F)                                                                               \
    F(TelemetrySnapshot, telemetrySnapshot, {}, Text, Required, PackedWire<TelemetrySnapshot>)
    TESMAR_EVENT_FIELDS(TelemetrySnapshotEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(TelemetrySnapshotEvent)

} // namespace client_server_protocol
