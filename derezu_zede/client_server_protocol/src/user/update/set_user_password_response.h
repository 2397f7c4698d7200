#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a password change; the account's id also on error.
class SetUserPasswordResponse : public Response
{
#define SetUserPasswordResponse_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_RESPONSE_FIELDS(SetUserPasswordResponse)

public:
    // The failure form of a request whose work failed: user id 0.
    SetUserPasswordResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::SetUserPasswordResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPasswordResponse)

} // namespace client_server_protocol
