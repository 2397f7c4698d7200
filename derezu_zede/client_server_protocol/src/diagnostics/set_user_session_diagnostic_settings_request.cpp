#include "set_user_session_diagnostic_settings_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// Unreadable settings are logged by the settings themselves and arrive as null settings: all echoes off.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserSessionDiagnosticSettingsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserSessionDiagnosticSettingsResponse)

} // namespace client_server_protocol
