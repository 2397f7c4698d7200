#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The two flags of the server's self-registration options. Carries no error on the wire.
class UserSelfRegistrationRequirementsResponse : public Response
{
#define UserSelfRegistrationRequirementsResponse_FIELDS(F)                                                             \
    F(bool, isUserSelfRegistrationEnabled, {}, Value)                                                                  \
    F(bool, isEmailVerificationRequired, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UserSelfRegistrationRequirementsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationRequirementsResponse)

} // namespace client_server_protocol
