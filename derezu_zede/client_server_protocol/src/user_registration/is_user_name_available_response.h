#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Whether the asked user name passes the server's validation and no user has it. Carries no error on the wire.
class IsUserNameAvailableResponse : public Response
{
public:
    IsUserNameAvailableResponse(); // the null response
    IsUserNameAvailableResponse(quint32 requestId, bool isUserNameAvailable);

    bool isUserNameAvailable() const { return m_isUserNameAvailable; }

    static IsUserNameAvailableResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    bool m_isUserNameAvailable = false;
};

TESMAR_NETWORK_MESSAGE_CLASS(IsUserNameAvailableResponse)

} // namespace client_server_protocol
