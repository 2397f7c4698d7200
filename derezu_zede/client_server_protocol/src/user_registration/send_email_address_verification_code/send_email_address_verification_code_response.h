#pragma once

#include "network_message_class.h"
#include "response.h"
#include "send_email_address_verification_code_error.h"

#include <QString>

namespace client_server_protocol {

// Whether the verification code was mailed. Carries no error on the wire: the outcome is its own error value,
// with the mail client's error text for EmailSendingError.
class SendEmailAddressVerificationCodeResponse : public Response
{
public:
    SendEmailAddressVerificationCodeResponse(); // the null response: NoError, no text
    SendEmailAddressVerificationCodeResponse(
        quint32 requestId, SendEmailAddressVerificationCodeError sendEmailAddressVerificationCodeError,
        const QString &errorString);

    SendEmailAddressVerificationCodeError sendEmailAddressVerificationCodeError() const
    {
        return m_sendEmailAddressVerificationCodeError;
    }
    const QString &errorString() const { return m_errorString; }

    static SendEmailAddressVerificationCodeResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    SendEmailAddressVerificationCodeError m_sendEmailAddressVerificationCodeError =
        SendEmailAddressVerificationCodeError::NoError;
    QString m_errorString;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendEmailAddressVerificationCodeResponse)

} // namespace client_server_protocol
