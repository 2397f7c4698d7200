#include "user_self_registration_requirements_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSelfRegistrationRequirementsRequest::UserSelfRegistrationRequirementsRequest()
    : Request(NetworkMessageType::UserSelfRegistrationRequirementsRequest)
{
}

UserSelfRegistrationRequirementsRequest::UserSelfRegistrationRequirementsRequest(quint32 requestId)
    : Request(NetworkMessageType::UserSelfRegistrationRequirementsRequest, requestId)
{
}

auto UserSelfRegistrationRequirementsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationRequirementsRequest)

} // namespace client_server_protocol
