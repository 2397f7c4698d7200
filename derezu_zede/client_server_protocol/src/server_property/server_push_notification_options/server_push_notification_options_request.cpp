#include "server_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

ServerPushNotificationOptionsRequest::ServerPushNotificationOptionsRequest()
    : Request(NetworkMessageType::ServerPushNotificationOptionsRequest)
{
}

ServerPushNotificationOptionsRequest::ServerPushNotificationOptionsRequest(quint32 requestId)
    : Request(NetworkMessageType::ServerPushNotificationOptionsRequest, requestId)
{
}

auto ServerPushNotificationOptionsRequest::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(ServerPushNotificationOptionsRequest)

} // namespace client_server_protocol
