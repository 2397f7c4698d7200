/*
 * Encodes and decodes a request that adds no fields itself.
 */
#include "user_intercom_summaries_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserIntercomSummariesRequest)

} // namespace client_server_protocol
