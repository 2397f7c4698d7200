#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user.h"

namespace client_server_protocol {

// The account as stored, or an error with the null user.
class CreateUserResponse : public Response
{
#define CreateUserResponse_FIELDS(F) F(User, createdUser, {}, Value, Required, SerializedWire<User, UserSerializer>)
    TESMAR_RESPONSE_FIELDS(CreateUserResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateUserResponse)

} // namespace client_server_protocol
