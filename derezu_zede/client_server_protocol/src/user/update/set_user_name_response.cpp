#include "set_user_name_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserNameResponse)

} // namespace client_server_protocol
