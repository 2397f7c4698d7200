#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks, before login, whether the server lets people register themselves and whether it then wants a mailed
// verification code.
class UserSelfRegistrationRequirementsRequest : public Request
{
public:
    UserSelfRegistrationRequirementsRequest(); // the null request
    explicit UserSelfRegistrationRequirementsRequest(quint32 requestId);

    static UserSelfRegistrationRequirementsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationRequirementsRequest)

} // namespace client_server_protocol
