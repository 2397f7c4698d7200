#include "user_self_registration_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The password and the code are secrets: the logs see their lengths only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationRequest)

} // namespace client_server_protocol
