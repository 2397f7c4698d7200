#include "create_user_response.h"

#include "message_fields.h"
#include "user_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSerializer;

// Empty bytes are the null user; bytes the serializer refuses fail the response.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(CreateUserResponse)

} // namespace client_server_protocol
