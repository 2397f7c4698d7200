#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_session_diagnostic_settings.h"

namespace client_server_protocol {

// Sets the echo switches of the requester's own user session. Settings that do not decode arrive as null
// settings, which switch every echo off; the request itself stays valid.
class SetUserSessionDiagnosticSettingsRequest : public Request
{
#define SetUserSessionDiagnosticSettingsRequest_FIELDS(F)                                                              \
    F(UserSessionDiagnosticSettings, userSessionDiagnosticSettings, {}, Value, Required,                               \
      PackedWire<UserSessionDiagnosticSettings>)
    TESMAR_REQUEST_FIELDS(SetUserSessionDiagnosticSettingsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserSessionDiagnosticSettingsRequest)
TESMAR_ERROR_RESPONSE(SetUserSessionDiagnosticSettingsRequest, SetUserSessionDiagnosticSettingsResponse)

// Confirms the new settings; an error only when the request was refused.
class SetUserSessionDiagnosticSettingsResponse : public Response
{
#define SetUserSessionDiagnosticSettingsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserSessionDiagnosticSettingsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserSessionDiagnosticSettingsResponse)

} // namespace client_server_protocol
