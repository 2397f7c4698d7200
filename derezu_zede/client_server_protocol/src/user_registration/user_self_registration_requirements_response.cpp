/*
 * Generates the codec of the two registration flags, without an error slot.
 */
#include "user_self_registration_requirements_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationRequirementsResponse, WithoutErrorSlot())

} // namespace client_server_protocol
