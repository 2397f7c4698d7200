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
#define SendEmailAddressVerificationCodeResponse_FIELDS(F)                                                             \
    F(SendEmailAddressVerificationCodeError, sendEmailAddressVerificationCodeError,                                    \
      {SendEmailAddressVerificationCodeError::NoError}, Name)                                                          \
    F(QString, errorString, {}, Value)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(SendEmailAddressVerificationCodeResponse)

public:
    // A refusal stays what it was; a code answered as mailed becomes UnspecifiedError with the error's text.
    QSharedPointer<Response> withError(const ResponseError &error) const override;
};

TESMAR_NETWORK_MESSAGE_CLASS(SendEmailAddressVerificationCodeResponse)

} // namespace client_server_protocol
