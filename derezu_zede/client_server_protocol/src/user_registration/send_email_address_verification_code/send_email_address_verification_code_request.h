#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Asks, before login, for a verification code mailed to an address; the server keeps the code for the user name.
class SendEmailAddressVerificationCodeRequest : public Request
{
public:
    SendEmailAddressVerificationCodeRequest(); // the null request
    SendEmailAddressVerificationCodeRequest(quint32 requestId, const QString &userName, const QString &emailAddress);

    const QString &userName() const { return m_userName; }
    const QString &emailAddress() const { return m_emailAddress; }

    static SendEmailAddressVerificationCodeRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_userName;
    QString m_emailAddress;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
