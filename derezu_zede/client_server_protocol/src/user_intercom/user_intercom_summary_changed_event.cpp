/*
 * Encodes and decodes the event that carries one user's changed intercom summary.
 */
#include "user_intercom_summary_changed_event.h"

#include "message_fields.h"
#include "user_intercom_summary_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserIntercomSummaryChangedEvent)

} // namespace client_server_protocol
