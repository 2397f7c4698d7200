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

SetServerPushNotificationOptionsResponse::SetServerPushNotificationOptionsResponse()
    : Response(NetworkMessageType::SetServerPushNotificationOptionsResponse)
{
}

SetServerPushNotificationOptionsResponse::SetServerPushNotificationOptionsResponse(quint32 requestId,
                                                                                   const ResponseError &error)
    : Response(NetworkMessageType::SetServerPushNotificationOptionsResponse, requestId, error)
{
}

auto SetServerPushNotificationOptionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetServerPushNotificationOptionsResponse)

} // namespace client_server_protocol
