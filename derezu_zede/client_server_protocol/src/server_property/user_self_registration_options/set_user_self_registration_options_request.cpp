#include "set_user_self_registration_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserSelfRegistrationOptionsRequest::SetUserSelfRegistrationOptionsRequest()
    : Request(NetworkMessageType::SetUserSelfRegistrationOptionsRequest)
{
}

SetUserSelfRegistrationOptionsRequest::SetUserSelfRegistrationOptionsRequest(
    quint32 requestId, const UserSelfRegistrationOptions &userSelfRegistrationOptions)
    : Request(NetworkMessageType::SetUserSelfRegistrationOptionsRequest, requestId)
    , m_userSelfRegistrationOptions(userSelfRegistrationOptions)
{
}

auto SetUserSelfRegistrationOptionsRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_userSelfRegistrationOptions", StrictPackedWire<UserSelfRegistrationOptions>>(
                             &SetUserSelfRegistrationOptionsRequest::m_userSelfRegistrationOptions));
}

TESMAR_MESSAGE_CODEC(SetUserSelfRegistrationOptionsRequest)

SetUserSelfRegistrationOptionsResponse::SetUserSelfRegistrationOptionsResponse()
    : Response(NetworkMessageType::SetUserSelfRegistrationOptionsResponse)
{
}

SetUserSelfRegistrationOptionsResponse::SetUserSelfRegistrationOptionsResponse(quint32 requestId,
                                                                               const ResponseError &error)
    : Response(NetworkMessageType::SetUserSelfRegistrationOptionsResponse, requestId, error)
{
}

auto SetUserSelfRegistrationOptionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserSelfRegistrationOptionsResponse)

} // namespace client_server_protocol
