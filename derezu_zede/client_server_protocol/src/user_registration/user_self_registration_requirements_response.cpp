#include "user_self_registration_requirements_response.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSelfRegistrationRequirementsResponse::UserSelfRegistrationRequirementsResponse()
    : Response(NetworkMessageType::UserSelfRegistrationRequirementsResponse)
{
}

UserSelfRegistrationRequirementsResponse::UserSelfRegistrationRequirementsResponse(quint32 requestId,
                                                                                   bool isUserSelfRegistrationEnabled,
                                                                                   bool isEmailVerificationRequired)
    : Response(NetworkMessageType::UserSelfRegistrationRequirementsResponse, requestId, ResponseError())
    , m_isUserSelfRegistrationEnabled(isUserSelfRegistrationEnabled)
    , m_isEmailVerificationRequired(isEmailVerificationRequired)
{
}

auto UserSelfRegistrationRequirementsResponse::wireFields()
{
    using Self = UserSelfRegistrationRequirementsResponse;
    return messageFields(WithoutErrorSlot(),
                         field<"m_isUserSelfRegistrationEnabled">(&Self::m_isUserSelfRegistrationEnabled),
                         field<"m_isEmailVerificationRequired">(&Self::m_isEmailVerificationRequired));
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationRequirementsResponse)

} // namespace client_server_protocol
