#include "telemetry_snapshots_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TelemetrySnapshotsResponse::TelemetrySnapshotsResponse()
    : Response(NetworkMessageType::TelemetrySnapshotsResponse)
{
}

TelemetrySnapshotsResponse::TelemetrySnapshotsResponse(quint32 requestId)
    : Response(NetworkMessageType::TelemetrySnapshotsResponse, requestId, ResponseError())
{
}

auto TelemetrySnapshotsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot());
}

TESMAR_MESSAGE_CODEC(TelemetrySnapshotsResponse)

} // namespace client_server_protocol
