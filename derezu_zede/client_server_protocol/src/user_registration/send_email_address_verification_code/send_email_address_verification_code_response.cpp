/*
 * Builds the codec of the mailing outcome and derives the failed form of an answer.
 */
#include "send_email_address_verification_code_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendEmailAddressVerificationCodeResponse, WithoutErrorSlot())

QSharedPointer<Response> SendEmailAddressVerificationCodeResponse::withError(const ResponseError &error) const
{
    if (m_sendEmailAddressVerificationCodeError.value() != SendEmailAddressVerificationCodeError::NoError)
        return QSharedPointer<Response>(new SendEmailAddressVerificationCodeResponse(*this));
    // The error's text moves into errorString because the message has no error slot to carry it;
    // requestId() keeps the answer tied to its request.
    return QSharedPointer<Response>(new SendEmailAddressVerificationCodeResponse(
        requestId(), SendEmailAddressVerificationCodeError::UnspecifiedError, error.errorText()));
}

} // namespace client_server_protocol
