/*
 * Generates the codec of the event that carries an ended session's id hash.
 */
#include "user_session_deleted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSessionDeletedEvent)

} // namespace client_server_protocol
