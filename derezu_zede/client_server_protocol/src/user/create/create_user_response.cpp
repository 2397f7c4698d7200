#include "create_user_response.h"

#include "message_fields.h"
#include "user_serializer.h"

namespace client_server_protocol {

using client_server_protocol_impl::UserSerializer;

auto CreateUserResponse::wireFields()
{
    // Empty bytes are the null user; bytes the serializer refuses fail the response.
    return messageFields(
        field<"m_createdUser", SerializedWire<User, UserSerializer>>(&CreateUserResponse::m_createdUser));
}

TESMAR_MESSAGE_CODEC(CreateUserResponse)

} // namespace client_server_protocol
