#include "set_user_session_diagnostic_settings_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserSessionDiagnosticSettingsRequest::SetUserSessionDiagnosticSettingsRequest()
    : Request(NetworkMessageType::SetUserSessionDiagnosticSettingsRequest)
{
}

SetUserSessionDiagnosticSettingsRequest::SetUserSessionDiagnosticSettingsRequest(
    quint32 requestId, const UserSessionDiagnosticSettings &userSessionDiagnosticSettings)
    : Request(NetworkMessageType::SetUserSessionDiagnosticSettingsRequest, requestId)
    , m_userSessionDiagnosticSettings(userSessionDiagnosticSettings)
{
}

auto SetUserSessionDiagnosticSettingsRequest::wireFields()
{
    // Unreadable settings are logged by the settings themselves and arrive as null settings: all echoes off.
    return messageFields(field<"m_userSessionDiagnosticSettings", PackedWire<UserSessionDiagnosticSettings>>(
        &SetUserSessionDiagnosticSettingsRequest::m_userSessionDiagnosticSettings));
}

TESMAR_MESSAGE_CODEC(SetUserSessionDiagnosticSettingsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserSessionDiagnosticSettingsResponse)

} // namespace client_server_protocol
