/*
 * Defines the codec that carries the settings record or an error.
 */
#include "user_self_registration_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
