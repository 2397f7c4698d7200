/*
 * Generates the codec of a request that has no fields of its own.
 */
#include "user_self_registration_requirements_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationRequirementsRequest)

} // namespace client_server_protocol
