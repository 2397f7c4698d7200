#include "set_user_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserPushNotificationOptionsRequest::SetUserPushNotificationOptionsRequest()
    : Request(NetworkMessageType::SetUserPushNotificationOptionsRequest)
{
}

SetUserPushNotificationOptionsRequest::SetUserPushNotificationOptionsRequest(
    quint32 requestId, const UserPushNotificationOptions &userPushNotificationOptions)
    : Request(NetworkMessageType::SetUserPushNotificationOptionsRequest, requestId)
    , m_userPushNotificationOptions(userPushNotificationOptions)
{
}

auto SetUserPushNotificationOptionsRequest::wireFields()
{
    // The options record never fails to decode: unreadable bytes give the defaults. The text has no null flag,
    // so even the null request shows its id and options.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_userPushNotificationOptions.toString()", PackedWire<UserPushNotificationOptions>>(
                             &SetUserPushNotificationOptionsRequest::m_userPushNotificationOptions));
}

TESMAR_MESSAGE_CODEC(SetUserPushNotificationOptionsRequest)

SetUserPushNotificationOptionsResponse::SetUserPushNotificationOptionsResponse()
    : Response(NetworkMessageType::SetUserPushNotificationOptionsResponse)
{
}

SetUserPushNotificationOptionsResponse::SetUserPushNotificationOptionsResponse(quint32 requestId,
                                                                               const ResponseError &error)
    : Response(NetworkMessageType::SetUserPushNotificationOptionsResponse, requestId, error)
{
}

auto SetUserPushNotificationOptionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserPushNotificationOptionsResponse)

} // namespace client_server_protocol
