#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for recent telemetry snapshots of the server. The server reads it but does not serve it.
class TelemetrySnapshotsRequest : public Request
{
public:
    TelemetrySnapshotsRequest(); // the null request: count 0
    TelemetrySnapshotsRequest(quint32 requestId, qint32 maxSnapshotsCount);

    qint32 maxSnapshotsCount() const { return m_maxSnapshotsCount; }

    static TelemetrySnapshotsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint32 m_maxSnapshotsCount = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(TelemetrySnapshotsRequest)

} // namespace client_server_protocol
