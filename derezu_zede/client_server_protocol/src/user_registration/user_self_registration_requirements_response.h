#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The two flags of the server's self-registration options. Carries no error on the wire.
class UserSelfRegistrationRequirementsResponse : public Response
{
public:
    UserSelfRegistrationRequirementsResponse(); // the null response
    UserSelfRegistrationRequirementsResponse(quint32 requestId, bool isUserSelfRegistrationEnabled,
                                             bool isEmailVerificationRequired);

    bool isUserSelfRegistrationEnabled() const { return m_isUserSelfRegistrationEnabled; }
    bool isEmailVerificationRequired() const { return m_isEmailVerificationRequired; }

    static UserSelfRegistrationRequirementsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    bool m_isUserSelfRegistrationEnabled = false;
    bool m_isEmailVerificationRequired = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationRequirementsResponse)

} // namespace client_server_protocol
