/*
 * Builds the crash reports request's codec, with the limit as its field.
 */
#include "server_crash_reports_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ServerCrashReportsRequest)

} // namespace client_server_protocol
