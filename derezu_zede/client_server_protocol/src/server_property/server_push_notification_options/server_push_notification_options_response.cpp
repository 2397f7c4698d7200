#include "server_push_notification_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

ServerPushNotificationOptionsResponse::ServerPushNotificationOptionsResponse()
    : Response(NetworkMessageType::ServerPushNotificationOptionsResponse)
{
}

ServerPushNotificationOptionsResponse::ServerPushNotificationOptionsResponse(
    quint32 requestId, const ResponseError &error, const ServerPushNotificationOptions &serverPushNotificationOptions)
    : Response(NetworkMessageType::ServerPushNotificationOptionsResponse, requestId, error)
    , m_serverPushNotificationOptions(serverPushNotificationOptions)
{
}

auto ServerPushNotificationOptionsResponse::wireFields()
{
    // The record prints by its own text, which shows the keys of the Android options by their length only.
    return messageFields(field<"m_serverPushNotificationOptions", PackedWire<ServerPushNotificationOptions>>(
        &ServerPushNotificationOptionsResponse::m_serverPushNotificationOptions));
}

TESMAR_MESSAGE_CODEC(ServerPushNotificationOptionsResponse)

} // namespace client_server_protocol
