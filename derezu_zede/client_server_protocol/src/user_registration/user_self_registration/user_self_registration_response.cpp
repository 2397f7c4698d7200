#include "user_self_registration_response.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSelfRegistrationResponse::UserSelfRegistrationResponse()
    : Response(NetworkMessageType::UserSelfRegistrationResponse)
{
}

UserSelfRegistrationResponse::UserSelfRegistrationResponse(quint32 requestId,
                                                           UserSelfRegistrationError userSelfRegistrationError)
    : Response(NetworkMessageType::UserSelfRegistrationResponse, requestId, ResponseError())
    , m_userSelfRegistrationError(userSelfRegistrationError)
{
}

auto UserSelfRegistrationResponse::wireFields()
{
    return messageFields(
        WithoutErrorSlot(),
        field<"m_userSelfRegistrationError.name()">(&UserSelfRegistrationResponse::m_userSelfRegistrationError));
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationResponse)

} // namespace client_server_protocol
