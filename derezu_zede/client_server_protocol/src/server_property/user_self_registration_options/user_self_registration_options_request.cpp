/*
 * Defines by hand a request that consists of its type and id, with no fields of its own.
 */
#include "user_self_registration_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSelfRegistrationOptionsRequest::UserSelfRegistrationOptionsRequest()
    : Request(NetworkMessageType::UserSelfRegistrationOptionsRequest)
{
}

UserSelfRegistrationOptionsRequest::UserSelfRegistrationOptionsRequest(quint32 requestId)
    : Request(NetworkMessageType::UserSelfRegistrationOptionsRequest, requestId)
{
}

// The empty list still has to exist, because the codec needs one.
auto UserSelfRegistrationOptionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(UserSelfRegistrationOptionsRequest)

} // namespace client_server_protocol
