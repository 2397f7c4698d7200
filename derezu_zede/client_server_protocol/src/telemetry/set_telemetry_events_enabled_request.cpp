#include "set_telemetry_events_enabled_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetTelemetryEventsEnabledRequest::wireFields()
{
    // Its text names no request id.
    MessageForm form;
    form.requestIdLabel = nullptr;
    return messageFields(
        form, field<"m_isTelemetryEventsEnabled">(&SetTelemetryEventsEnabledRequest::m_isTelemetryEventsEnabled));
}

TESMAR_MESSAGE_CODEC(SetTelemetryEventsEnabledRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTelemetryEventsEnabledResponse)

} // namespace client_server_protocol
