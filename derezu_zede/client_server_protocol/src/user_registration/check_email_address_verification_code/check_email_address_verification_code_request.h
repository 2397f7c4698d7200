#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QString>

namespace client_server_protocol {

// Asks, before login, whether a typed verification code is the one mailed for the user name and address.
// Checking does not use the code up.
class CheckEmailAddressVerificationCodeRequest : public Request
{
public:
    CheckEmailAddressVerificationCodeRequest(); // the null request
    CheckEmailAddressVerificationCodeRequest(quint32 requestId, const QString &userName, const QString &emailAddress,
                                             const QString &verificationCode);

    const QString &userName() const { return m_userName; }
    const QString &emailAddress() const { return m_emailAddress; }
    const QString &verificationCode() const { return m_verificationCode; }

    static CheckEmailAddressVerificationCodeRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QString m_userName;
    QString m_emailAddress;
    QString m_verificationCode;
};

TESMAR_NETWORK_MESSAGE_CLASS(CheckEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
