#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a snapshots request by its id alone; it carries neither snapshots nor an error.
class TelemetrySnapshotsResponse : public Response
{
public:
    TelemetrySnapshotsResponse(); // the null response
    explicit TelemetrySnapshotsResponse(quint32 requestId);

    static TelemetrySnapshotsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(TelemetrySnapshotsResponse)

} // namespace client_server_protocol
