#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks, before login, whether the server lets people register themselves and whether it then wants a mailed
// verification code.
class UserSelfRegistrationRequirementsRequest : public Request
{
#define UserSelfRegistrationRequirementsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(UserSelfRegistrationRequirementsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationRequirementsRequest)

} // namespace client_server_protocol
