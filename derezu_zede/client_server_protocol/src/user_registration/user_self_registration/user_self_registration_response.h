#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_self_registration_error.h"

namespace client_server_protocol {

// Whether the account was created. Carries no error on the wire: the outcome is its own error value.
class UserSelfRegistrationResponse : public Response
{
#define UserSelfRegistrationResponse_FIELDS(F)                                                                         \
    F(UserSelfRegistrationError, userSelfRegistrationError, {UserSelfRegistrationError::NoError}, Name)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(UserSelfRegistrationResponse)

public:
    // A refusal stays what it was; an account answered as created but not stored is CannotCreateUserInDatabase.
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationResponse)

} // namespace client_server_protocol
