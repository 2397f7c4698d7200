#include "set_server_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetServerPushNotificationOptionsRequest::SetServerPushNotificationOptionsRequest()
    : Request(NetworkMessageType::SetServerPushNotificationOptionsRequest)
{
}

SetServerPushNotificationOptionsRequest::SetServerPushNotificationOptionsRequest(
    quint32 requestId, const ServerPushNotificationOptions &serverPushNotificationOptions)
    : Request(NetworkMessageType::SetServerPushNotificationOptionsRequest, requestId)
    , m_serverPushNotificationOptions(serverPushNotificationOptions)
{
}

auto SetServerPushNotificationOptionsRequest::wireFields()
{
    // No null flag in the text. A record that does not decode refuses the request: its handler would store the
    // null record.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_serverPushNotificationOptions", StrictPackedWire<ServerPushNotificationOptions>>(
                             &SetServerPushNotificationOptionsRequest::m_serverPushNotificationOptions));
}

TESMAR_MESSAGE_CODEC(SetServerPushNotificationOptionsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetServerPushNotificationOptionsResponse)

} // namespace client_server_protocol
