#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Switches the sending of telemetry snapshot events on or off. The server reads it but does not serve it.
class SetTelemetryEventsEnabledRequest : public Request
{
public:
    SetTelemetryEventsEnabledRequest(); // the null request: disabled
    SetTelemetryEventsEnabledRequest(quint32 requestId, bool isTelemetryEventsEnabled);

    bool isTelemetryEventsEnabled() const { return m_isTelemetryEventsEnabled; }

    static SetTelemetryEventsEnabledRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    bool m_isTelemetryEventsEnabled = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTelemetryEventsEnabledRequest)

class SetTelemetryEventsEnabledResponse : public Response
{
public:
    SetTelemetryEventsEnabledResponse(); // the null response
    SetTelemetryEventsEnabledResponse(quint32 requestId, const ResponseError &error);

    static SetTelemetryEventsEnabledResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTelemetryEventsEnabledResponse)

} // namespace client_server_protocol
