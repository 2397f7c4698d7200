#include "check_email_address_verification_code_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto CheckEmailAddressVerificationCodeRequest::wireFields()
{
    using Self = CheckEmailAddressVerificationCodeRequest;
    // The code proves the address: the logs see its length only.
    return messageFields(field<"m_userName">(&Self::m_userName), field<"m_emailAddress">(&Self::m_emailAddress),
                         field<"m_verificationCode.length()">(&Self::m_verificationCode));
}

TESMAR_MESSAGE_CODEC(CheckEmailAddressVerificationCodeRequest)

} // namespace client_server_protocol
