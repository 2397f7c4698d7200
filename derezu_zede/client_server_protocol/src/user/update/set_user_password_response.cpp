#include "set_user_password_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPasswordResponse)

} // namespace client_server_protocol
