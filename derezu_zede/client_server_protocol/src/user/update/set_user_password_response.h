#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a password change; the account's id also on error.
class SetUserPasswordResponse : public Response
{
#define SetUserPasswordResponse_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_RESPONSE_FIELDS(SetUserPasswordResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPasswordResponse)

} // namespace client_server_protocol
