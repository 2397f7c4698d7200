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

public:
    // The failure form: the null user.
    CreateUserResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::CreateUserResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateUserResponse)

} // namespace client_server_protocol
