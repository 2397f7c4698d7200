#pragma once

#include "network_message_class.h"
#include "response.h"
#include "user.h"

namespace client_server_protocol {

// The account as stored, or an error with the null user.
class CreateUserResponse : public Response
{
public:
    CreateUserResponse(); // the null response
    CreateUserResponse(quint32 requestId, const ResponseError &error, const User &createdUser);

    const User &createdUser() const { return m_createdUser; }

    static CreateUserResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    User m_createdUser;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateUserResponse)

} // namespace client_server_protocol
