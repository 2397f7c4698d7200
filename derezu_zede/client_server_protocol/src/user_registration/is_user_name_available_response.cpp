/*
 * Encodes and decodes the yes-or-no answer about a user name.
 */
#include "is_user_name_available_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(IsUserNameAvailableResponse, WithoutErrorSlot())

} // namespace client_server_protocol
