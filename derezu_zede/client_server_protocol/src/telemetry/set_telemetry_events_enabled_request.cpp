#include "set_telemetry_events_enabled_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// Its text names no request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTelemetryEventsEnabledRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTelemetryEventsEnabledResponse)

} // namespace client_server_protocol
