#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches the sending of telemetry snapshot events on or off. The server reads it but does not serve it.
class SetTelemetryEventsEnabledRequest : public Request
{
#define SetTelemetryEventsEnabledRequest_FIELDS(F) F(bool, isTelemetryEventsEnabled, {}, Value)
    TESMAR_REQUEST_FIELDS(SetTelemetryEventsEnabledRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTelemetryEventsEnabledRequest)

class SetTelemetryEventsEnabledResponse : public Response
{
#define SetTelemetryEventsEnabledResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetTelemetryEventsEnabledResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTelemetryEventsEnabledResponse)

} // namespace client_server_protocol
