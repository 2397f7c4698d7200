#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks whether people may register their own accounts and must verify their address.
class UserSelfRegistrationOptionsRequest : public Request
{
public:
    UserSelfRegistrationOptionsRequest(); // the null request
    explicit UserSelfRegistrationOptionsRequest(quint32 requestId);

    static UserSelfRegistrationOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationOptionsRequest)

} // namespace client_server_protocol
