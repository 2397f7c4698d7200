#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks whether people may register their own accounts and must verify their address.
class UserSelfRegistrationOptionsRequest : public Request
{
#define UserSelfRegistrationOptionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(UserSelfRegistrationOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationOptionsRequest)

} // namespace client_server_protocol
