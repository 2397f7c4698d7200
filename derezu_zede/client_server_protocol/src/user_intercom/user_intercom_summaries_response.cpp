/*
 * Encodes and decodes the list of intercom summaries, without an error slot.
 */
#include "user_intercom_summaries_response.h"

#include "message_fields.h"
#include "user_intercom_summary_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserIntercomSummariesResponse, WithoutErrorSlot())

} // namespace client_server_protocol
