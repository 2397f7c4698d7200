#include "send_email_address_verification_code_response.h"

#include "message_fields.h"

namespace client_server_protocol {

SendEmailAddressVerificationCodeResponse::SendEmailAddressVerificationCodeResponse()
    : Response(NetworkMessageType::SendEmailAddressVerificationCodeResponse)
{
}

SendEmailAddressVerificationCodeResponse::SendEmailAddressVerificationCodeResponse(
    quint32 requestId, SendEmailAddressVerificationCodeError sendEmailAddressVerificationCodeError,
    const QString &errorString)
    : Response(NetworkMessageType::SendEmailAddressVerificationCodeResponse, requestId, ResponseError())
    , m_sendEmailAddressVerificationCodeError(sendEmailAddressVerificationCodeError)
    , m_errorString(errorString)
{
}

auto SendEmailAddressVerificationCodeResponse::wireFields()
{
    using Self = SendEmailAddressVerificationCodeResponse;
    return messageFields(
        WithoutErrorSlot(),
        field<"m_sendEmailAddressVerificationCodeError.name()">(&Self::m_sendEmailAddressVerificationCodeError),
        field<"m_errorString">(&Self::m_errorString));
}

TESMAR_MESSAGE_CODEC(SendEmailAddressVerificationCodeResponse)

} // namespace client_server_protocol
