#pragma once

#include "network_message_class.h"
#include "request.h"
#include "user_properties.h"

#include <QString>

namespace client_server_protocol {

// A new account: login name, password in clear text (hashed by request handling) and profile.
class CreateUserRequest : public Request
{
public:
    CreateUserRequest(); // the null request
    CreateUserRequest(quint32 requestId, const QString &userName, const QString &password,
                      const UserProperties &userProperties);

    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    const UserProperties &userProperties() const { return m_userProperties; }

    static CreateUserRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_userName;
    QString m_password;
    UserProperties m_userProperties;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateUserRequest)

} // namespace client_server_protocol
