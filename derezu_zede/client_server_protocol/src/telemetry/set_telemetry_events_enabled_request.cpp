#include "set_telemetry_events_enabled_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetTelemetryEventsEnabledRequest::SetTelemetryEventsEnabledRequest()
    : Request(NetworkMessageType::SetTelemetryEventsEnabledRequest)
{
}

SetTelemetryEventsEnabledRequest::SetTelemetryEventsEnabledRequest(quint32 requestId, bool isTelemetryEventsEnabled)
    : Request(NetworkMessageType::SetTelemetryEventsEnabledRequest, requestId)
    , m_isTelemetryEventsEnabled(isTelemetryEventsEnabled)
{
}

auto SetTelemetryEventsEnabledRequest::wireFields()
{
    // Its text names no request id.
    MessageForm form;
    form.requestIdLabel = nullptr;
    return messageFields(
        form, field<"m_isTelemetryEventsEnabled">(&SetTelemetryEventsEnabledRequest::m_isTelemetryEventsEnabled));
}

TESMAR_MESSAGE_CODEC(SetTelemetryEventsEnabledRequest)

SetTelemetryEventsEnabledResponse::SetTelemetryEventsEnabledResponse()
    : Response(NetworkMessageType::SetTelemetryEventsEnabledResponse)
{
}

SetTelemetryEventsEnabledResponse::SetTelemetryEventsEnabledResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetTelemetryEventsEnabledResponse, requestId, error)
{
}

auto SetTelemetryEventsEnabledResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetTelemetryEventsEnabledResponse)

} // namespace client_server_protocol
