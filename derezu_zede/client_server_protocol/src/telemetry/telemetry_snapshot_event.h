#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "telemetry_snapshot.h"

namespace client_server_protocol {

// One telemetry snapshot of the server.
class TelemetrySnapshotEvent : public NetworkMessage
{
public:
    TelemetrySnapshotEvent(); // the null event: count 0
    explicit TelemetrySnapshotEvent(const TelemetrySnapshot &telemetrySnapshot);

    const TelemetrySnapshot &telemetrySnapshot() const { return m_telemetrySnapshot; }

    static TelemetrySnapshotEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    TelemetrySnapshot m_telemetrySnapshot;
};

TESMAR_NETWORK_MESSAGE_CLASS(TelemetrySnapshotEvent)

} // namespace client_server_protocol
