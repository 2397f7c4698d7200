#include "send_email_address_verification_code_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SendEmailAddressVerificationCodeRequest::SendEmailAddressVerificationCodeRequest()
    : Request(NetworkMessageType::SendEmailAddressVerificationCodeRequest)
{
}

SendEmailAddressVerificationCodeRequest::SendEmailAddressVerificationCodeRequest(quint32 requestId,
                                                                                 const QString &userName,
                                                                                 const QString &emailAddress)
    : Request(NetworkMessageType::SendEmailAddressVerificationCodeRequest, requestId)
    , m_userName(userName)
    , m_emailAddress(emailAddress)
{
}

auto SendEmailAddressVerificationCodeRequest::wireFields()
{
    using Self = SendEmailAddressVerificationCodeRequest;
    return messageFields(field<"m_userName">(&Self::m_userName), field<"m_emailAddress">(&Self::m_emailAddress));
}

TESMAR_MESSAGE_CODEC(SendEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
