#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user_self_registration_options.h"

namespace client_server_protocol {

// The stored self-registration settings.
class UserSelfRegistrationOptionsResponse : public Response
{
public:
    UserSelfRegistrationOptionsResponse(); // the null response
    UserSelfRegistrationOptionsResponse(quint32 requestId, const ResponseError &error,
                                        const UserSelfRegistrationOptions &userSelfRegistrationOptions);

    const UserSelfRegistrationOptions &userSelfRegistrationOptions() const { return m_userSelfRegistrationOptions; }

    static UserSelfRegistrationOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSelfRegistrationOptions m_userSelfRegistrationOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
