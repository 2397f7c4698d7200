#include "user_self_registration_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSelfRegistrationOptionsResponse::UserSelfRegistrationOptionsResponse()
    : Response(NetworkMessageType::UserSelfRegistrationOptionsResponse)
{
}

UserSelfRegistrationOptionsResponse::UserSelfRegistrationOptionsResponse(
    quint32 requestId, const ResponseError &error, const UserSelfRegistrationOptions &userSelfRegistrationOptions)
    : Response(NetworkMessageType::UserSelfRegistrationOptionsResponse, requestId, error)
    , m_userSelfRegistrationOptions(userSelfRegistrationOptions)
{
}

auto UserSelfRegistrationOptionsResponse::wireFields()
{
    return messageFields(field<"m_userSelfRegistrationOptions", PackedWire<UserSelfRegistrationOptions>>(
        &UserSelfRegistrationOptionsResponse::m_userSelfRegistrationOptions));
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
