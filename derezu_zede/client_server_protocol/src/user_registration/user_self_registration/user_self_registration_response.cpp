#include "user_self_registration_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserSelfRegistrationResponse, WithoutErrorSlot())

} // namespace client_server_protocol
