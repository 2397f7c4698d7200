#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_self_registration_error.h"

namespace client_server_protocol {

// Whether the account was created. Carries no error on the wire: the outcome is its own error value.
class UserSelfRegistrationResponse : public Response
{
public:
    UserSelfRegistrationResponse(); // the null response: NoError
    UserSelfRegistrationResponse(quint32 requestId, UserSelfRegistrationError userSelfRegistrationError);

    UserSelfRegistrationError userSelfRegistrationError() const { return m_userSelfRegistrationError; }

    static UserSelfRegistrationResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSelfRegistrationError m_userSelfRegistrationError = UserSelfRegistrationError::NoError;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationResponse)

} // namespace client_server_protocol
