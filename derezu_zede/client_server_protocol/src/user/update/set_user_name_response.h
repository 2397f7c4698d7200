#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a new login name; the account's id also on error.
class SetUserNameResponse : public Response
{
#define SetUserNameResponse_FIELDS(F) F(qint64, userId, {}, Value)
    TESMAR_RESPONSE_FIELDS(SetUserNameResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserNameResponse)

} // namespace client_server_protocol
