#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_self_registration_options.h"

namespace client_server_protocol {

// Replaces the self-registration settings.
// A record that does not decode refuses the request: the handler must never store a null record.
class SetUserSelfRegistrationOptionsRequest : public Request
{
public:
    SetUserSelfRegistrationOptionsRequest(); // the null request
    SetUserSelfRegistrationOptionsRequest(quint32 requestId,
                                          const UserSelfRegistrationOptions &userSelfRegistrationOptions);

    const UserSelfRegistrationOptions &userSelfRegistrationOptions() const { return m_userSelfRegistrationOptions; }

    static SetUserSelfRegistrationOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserSelfRegistrationOptions m_userSelfRegistrationOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserSelfRegistrationOptionsRequest)

// Confirms that the new self-registration settings are stored.
class SetUserSelfRegistrationOptionsResponse : public Response
{
public:
    SetUserSelfRegistrationOptionsResponse(); // the null response
    SetUserSelfRegistrationOptionsResponse(quint32 requestId, const ResponseError &error);

    static SetUserSelfRegistrationOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
