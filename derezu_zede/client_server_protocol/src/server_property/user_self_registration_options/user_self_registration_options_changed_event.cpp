/*
 * Defines the event's codec from the field list in its header.
 */
#include "user_self_registration_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationOptionsChangedEvent)

} // namespace client_server_protocol
