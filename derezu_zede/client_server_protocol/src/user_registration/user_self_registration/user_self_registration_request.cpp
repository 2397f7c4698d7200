#include "user_self_registration_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto UserSelfRegistrationRequest::wireFields()
{
    using Self = UserSelfRegistrationRequest;
    // The password and the code are secrets: the logs see their lengths only.
    return messageFields(field<"m_userName">(&Self::m_userName), field<"m_password.length()">(&Self::m_password),
                         field<"m_emailAddress">(&Self::m_emailAddress),
                         field<"m_verificationCode.length()">(&Self::m_verificationCode));
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationRequest)

} // namespace client_server_protocol
