#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Creates an account before login. The address and the code count only when the server requires verification;
// the address then becomes the account's e-mail address.
class UserSelfRegistrationRequest : public Request
{
public:
    UserSelfRegistrationRequest(); // the null request
    UserSelfRegistrationRequest(quint32 requestId, const QString &userName, const QString &password,
                                const QString &emailAddress, const QString &verificationCode);

    const QString &userName() const { return m_userName; }
    // In plain text.
    const QString &password() const { return m_password; }
    const QString &emailAddress() const { return m_emailAddress; }
    const QString &verificationCode() const { return m_verificationCode; }

    static UserSelfRegistrationRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_userName;
    QString m_password;
    QString m_emailAddress;
    QString m_verificationCode;
};

TESMAR_NETWORK_MESSAGE_CLASS(UserSelfRegistrationRequest)

} // namespace client_server_protocol
