/*
 * Encodes and decodes the change of a session's own intercom summary and its answer.
 */
#include "set_user_intercom_summary_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserIntercomSummaryRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserIntercomSummaryResponse)

} // namespace client_server_protocol
