#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Whether the asked user name passes the server's validation and no user has it. Carries no error on the wire.
class IsUserNameAvailableResponse : public Response
{
#define IsUserNameAvailableResponse_FIELDS(F) F(bool, isUserNameAvailable, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(IsUserNameAvailableResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(IsUserNameAvailableResponse)

} // namespace client_server_protocol
